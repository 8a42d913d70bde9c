/*
 * Decides whether a made archive needs the size question and gathers the facts for it. The
 * constructor clamps the limit at 0 and derives, from the texts' overhead, the largest attachment
 * that fits one message. forRun builds those texts from the snapshot with its longest recipient
 * and the longest part name. needsQuestion and facts compare parts with that bound, and ask
 * returns Split at once when no question is needed.
 */
#include "sizecheck.h"

#include "archiveparts.h"
#include "archiver.h"
#include "runsnapshot.h"

#include <algorithm>
#include <utility>

SizeCheck::SizeCheck(qint64 limitBytes, MessageSize::Texts texts)
    : m_limitBytes(std::max<qint64>(limitBytes, 0)), m_texts(std::move(texts))
{
    // Kept at least 1, so a limit below the overhead still gives a positive bound.
    if (isOn())
        m_largestArchive = std::max<qint64>(
            MessageSize::largestAttachment(m_limitBytes, MessageSize::overhead(m_texts)), 1);
}

SizeCheck SizeCheck::forRun(qint64 limitBytes, const RunSnapshot& snapshot)
{
    MessageSize::Texts texts{snapshot.subject, snapshot.body, {}, {}};
    for (const QString& recipient : snapshot.recipients) {
        if (recipient.size() > texts.longestRecipient.size())
            texts.longestRecipient = recipient;
    }
    const QString name = Archiver::ArchiveName;
    // The part suffix goes before the last four characters of the name, with three-digit numbers
    // so that the longest possible part name is measured.
    texts.attachmentName = name.chopped(4) + QStringLiteral(" (part 999 of 999)") + name.right(4);
    return SizeCheck(limitBytes, texts);
}

bool SizeCheck::needsQuestion(const ArchiveParts& made) const
{
    if (!isOn() || made.isEmpty())
        return false;
    // A split archive always asks; a single part asks only when it is over the bound.
    return made.isSplit() || made.size(1) > m_largestArchive;
}

RunQuestions::SizeFacts SizeCheck::facts(const ArchiveParts& made) const
{
    RunQuestions::SizeFacts facts;
    facts.messageBytes = MessageSize::estimate(m_texts, made.wholeSize());
    facts.limitBytes = m_limitBytes;
    facts.parts = made.count();
    qint64 largestPart = 0;
    // Parts are numbered from 1 to count() inclusive.
    for (int part = 1; part <= made.count(); ++part) {
        const qint64 size = made.size(part);
        largestPart = std::max(largestPart, size);
        // The archiver puts a file that cannot fit in a part of its own.
        if (size > m_largestArchive)
            facts.tooLargeAlone << made.firstFileName(part);
    }
    facts.largestPartMessageBytes = MessageSize::estimate(m_texts, largestPart);
    return facts;
}

RunQuestions::SizeChoice SizeCheck::ask(Dialogs& dialogs, const ArchiveParts& made) const
{
    // When no question is needed the archive is kept as made, which is reported as Split.
    if (!needsQuestion(made))
        return RunQuestions::SizeChoice::Split;
    return RunQuestions::askAboutSize(dialogs, facts(made));
}

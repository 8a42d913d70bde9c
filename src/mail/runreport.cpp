/*
 * Counts and collects what became of a run's messages and turns it into the closing text. made and
 * savedNotShown raise the made count, while notMade only adds to its list; notes and warnings
 * gather paragraphs that go at the end. closingMessage takes one of three shapes: "Done." with the
 * notes when clean, one sentence when every recipient failed for the same bare reason, and
 * otherwise the made count followed by the failure lists, each cut to ten lines.
 */
#include "runreport.h"

#include <QDir>
#include <QStringList>

namespace {
// Past this many, the list names how many more there are.
constexpr qsizetype ListedRecipients = 10;
} // namespace

RunReport::RunReport(int recipients, int blankRecipients)
    : m_recipients(recipients), m_blankRecipients(blankRecipients)
{
}

void RunReport::made(const QString& recipient, const QString& reason)
{
    // A message whose step failed still counts as made; only its reason goes on a list.
    ++m_made;
    if (!reason.isEmpty())
        m_madeWithErrors.append({recipient, reason, {}});
}

void RunReport::savedNotShown(const QString& recipient, const QString& path, const QString& reason)
{
    // Saved messages count as made, so the count can reach the number of recipients even when none
    // was shown; the reason is also kept as the bare reason.
    ++m_made;
    m_notShown.append({recipient,
                       QStringLiteral("%1: saved as %2, but not opened: %3")
                           .arg(recipient, QDir::toNativeSeparators(path), reason),
                       reason});
}

void RunReport::notMade(const QString& recipient, const QString& reason, const QString& bareReason)
{
    // No counter changes here: the number not made is this list's size.
    m_notMade.append({recipient, reason, bareReason});
}

void RunReport::addNote(const QString& paragraph)
{
    if (!paragraph.isEmpty())
        m_notes << paragraph;
}

void RunReport::addWarning(const QString& paragraph)
{
    addNote(paragraph);
    // Unlike a note, a warning keeps clean() false, so the closing text no longer starts with
    // "Done.".
    m_warned = true;
}

bool RunReport::clean() const
{
    // Blank or doubled entries alone are enough to lose "Done.", even when every message was made.
    return !m_warned && !m_stepFailed && m_notMade.isEmpty() && m_madeWithErrors.isEmpty() &&
           m_notShown.isEmpty() && m_blankRecipients == 0 && m_listedTwice == 0;
}

QString RunReport::commonReason() const
{
    // Only when nothing was made and every recipient has a failure. With 3 recipients and 3
    // failures sharing one bare reason, that reason is returned; one differing reason, or one
    // message made, returns "". An empty bare reason also gives no common reason.
    if (m_made > 0 || m_notMade.size() != m_recipients || m_notMade.isEmpty())
        return {};
    const QString reason = m_notMade.first().bareReason;
    for (const Failed& failed : m_notMade) {
        if (failed.bareReason != reason)
            return {};
    }
    return reason;
}

QString RunReport::listed(const QList<Failed>& failures)
{
    QStringList lines;
    // At most ten lines: 13 failures give ten lines and then "… and 3 more.".
    for (qsizetype i = 0; i < failures.size() && i < ListedRecipients; ++i) {
        // The reason names the recipient; its first line is enough here, the failure's
        // own box showed all of it.
        const Failed& failed = failures.at(i);
        lines << (failed.reason.isEmpty() ? failed.recipient
                                          : failed.reason.section(QLatin1Char('\n'), 0, 0));
    }
    if (failures.size() > ListedRecipients)
        lines << QStringLiteral("… and %1 more.").arg(failures.size() - ListedRecipients);
    return lines.join(QLatin1Char('\n'));
}

QString RunReport::closingMessage(const QString& made) const
{
    if (clean())
        return (QStringList{QStringLiteral("Done.")} + m_notes).join(QStringLiteral("\n\n"));
    // The doubled-entry count is left out of this shape; warnings still show through the notes.
    if (const QString reason = commonReason(); !reason.isEmpty()) {
        QStringList paragraphs{m_recipients == 1
                                   ? QStringLiteral("The message was not made: %1").arg(reason)
                                   : QStringLiteral("None of the %1 messages was made: %2")
                                         .arg(m_recipients)
                                         .arg(reason)};
        if (m_blankRecipients > 0)
            paragraphs
                << QStringLiteral("Empty recipient entries skipped: %1.").arg(m_blankRecipients);
        return (paragraphs + m_notes).join(QStringLiteral("\n\n"));
    }
    // With made "made", 2 made and 5 recipients this reads "Messages made: 2 of 5.".
    QStringList paragraphs{
        QStringLiteral("Messages %1: %2 of %3.").arg(made).arg(m_made).arg(m_recipients)};
    if (!m_notShown.isEmpty())
        paragraphs << QStringLiteral("Saved, but no program opened them:\n") + listed(m_notShown);
    if (!m_notMade.isEmpty())
        paragraphs << QStringLiteral("Not made for:\n") + listed(m_notMade);
    if (!m_madeWithErrors.isEmpty())
        paragraphs << QStringLiteral("Made, but a step failed, for:\n") + listed(m_madeWithErrors);
    // Said only when no listed recipient already carries a failed step.
    if (m_stepFailed && m_notMade.isEmpty() && m_madeWithErrors.isEmpty())
        paragraphs << QStringLiteral("A step of the run failed; its message said why.");
    if (m_blankRecipients > 0)
        paragraphs << QStringLiteral("Empty recipient entries skipped: %1.").arg(m_blankRecipients);
    if (m_listedTwice > 0)
        paragraphs << QStringLiteral("Listed twice, packed once: %1.").arg(m_listedTwice);
    return (paragraphs + m_notes).join(QStringLiteral("\n\n"));
}

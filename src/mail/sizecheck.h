#pragma once

#include "messagesize.h"
#include "runquestions.h"

class ArchiveParts;
class Dialogs;
struct RunSnapshot;

// The message size check of one run: how large an archive a message may carry, and
// whether the archives made need the user's decision.
class SizeCheck
{
public:
    SizeCheck() = default;
    // limitBytes 0 turns the check off.
    SizeCheck(qint64 limitBytes, MessageSize::Texts texts);
    // For the messages of one run: its subject, body and longest recipient.
    static SizeCheck forRun(qint64 limitBytes, const RunSnapshot& snapshot);

    bool isOn() const { return m_limitBytes > 0; }
    // The largest archive whose message stays under the limit; 0 with the check off.
    // Never 0 with the check on: an archiver told 1 byte puts each file apart.
    qint64 largestArchive() const { return m_largestArchive; }

    // True when the archives made are more than one, or one whose message is over.
    bool needsQuestion(const ArchiveParts& made) const;
    RunQuestions::SizeFacts facts(const ArchiveParts& made) const;
    // The user's choice when the archives made need it; Split (keep them) otherwise.
    RunQuestions::SizeChoice ask(Dialogs& dialogs, const ArchiveParts& made) const;

private:
    qint64 m_limitBytes = 0;
    MessageSize::Texts m_texts;
    qint64 m_largestArchive = 0;
};

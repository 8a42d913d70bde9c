#pragma once

#include "ownerlock.h"

#include <QString>

// The file-system steps a draft file takes, as each system has them.
namespace DraftFileSteps {

enum class Outcome
{
    Done,
    NameTaken, // another file has the name, or took it meanwhile: try another
    Failed
};

struct Created
{
    Outcome outcome = Outcome::Failed;
    int fd = -1;    // open for writing, in binary mode
    OwnerLock lock; // where the system needs one beside the descriptor
    QString reason; // the system's words, when it failed
};

// Creates path for writing when no file has the name, held by this process so that a
// start removing what ended processes left behind passes it by.
Created create(const QString& path);

// Flushes the file to disk and closes it, still holding it against such a start; the
// system's reason when that fails, "" otherwise.
QString flushAndClose(int fd, const QString& path, OwnerLock& lock);

// Closes the file without flushing it, when it is given up.
void close(int fd);

struct Renamed
{
    Outcome outcome = Outcome::Failed;
    QString reason;
};

// Gives the file at from the name to, never replacing a file that has it.
Renamed renameWithoutReplacing(const QString& from, const QString& to);

} // namespace DraftFileSteps

#pragma once

#include "ownerlock.h"

#include <QString>

// One message file being written in the drafts folder. It is written under a hidden
// temporary name that this process holds, and gets its final name only when it is
// complete and flushed, so no half-written message ever carries a message's name. A
// start removes the temporary files of ended processes.
class DraftFile
{
public:
    // Creates the temporary file. Throws Failure with the system's reason.
    explicit DraftFile(const QString& folder);
    // Removes the temporary file unless it was completed.
    ~DraftFile();
    DraftFile(const DraftFile&) = delete;
    DraftFile& operator=(const DraftFile&) = delete;

    int fd() const { return m_fd; }
    // Flushes the file to disk and gives it a message name no other file has; gives
    // that name's path. Throws Failure with the system's reason.
    QString complete();

    // Removes the temporary files in folder whose process has ended.
    static void removeAbandoned(const QString& folder);

private:
    QString shownFolder() const;
    [[noreturn]] static void fail(const QString& what, const QString& reason);

    QString m_folder;
    QString m_temporaryPath;
    int m_fd = -1;
    OwnerLock m_lock;
};

#pragma once

#include "ownerlock.h"

#include <QString>
#include <QStringList>

// The folder one run of zip-and-compose works in, unique to this process and run:
// inside the application folder when a folder can be made there, else inside the
// user's cache folder. A run creates and deletes files only in here. The process holds
// the folder for as long as the object lives; the object removes it with everything
// in it when it goes.
class RunFolder
{
public:
    static inline const QString NamePrefix = QStringLiteral(".parcelwick-run-");

    // Throws Failure when no folder can be made in either place.
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    QString path() const { return m_path; }
    // path() + separator + name.
    QString filePath(const QString& name) const;

    // The places run folders are made in: the application folder, unless it is an
    // installed copy, then the cache folder.
    static QStringList places();
    // Removes the run folders in both places whose process has ended.
    static void removeAbandoned();

private:
    QString m_path;
    OwnerLock m_lock;
};

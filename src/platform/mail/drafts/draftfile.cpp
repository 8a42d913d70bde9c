/*
 * Writes a message under a hidden temporary name in the drafts folder and renames it only once it
 * is flushed. The constructor tries names built from the process id and a process-wide counter
 * until one is newly created and locked. complete flushes and closes the file, then renames it
 * without replacing anything, trying counter values until a name is free. The destructor closes
 * and removes whatever was not completed, and removeAbandoned clears temporary files whose lock
 * can be taken.
 */
#include "draftfile.h"

#include "draftfilesteps.h"
#include "failure.h"

#include <atomic>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {
const QString TemporaryPrefix = QStringLiteral(".parcelwick-draft-");
const QString TemporarySuffix = QStringLiteral(".part");
// Bounds both name searches; after this many taken names the search ends in a Failure.
constexpr int Attempts = 10000;

// Shared by every DraftFile in the process and atomic, so two threads never build the same name;
// e.g. in process 4321 the first temporary name ends in -4321-1 before the suffix.
std::atomic<unsigned> temporaryFiles{0};
std::atomic<unsigned> messages{0};

using DraftFileSteps::Outcome;
} // namespace

DraftFile::DraftFile(const QString& folder) : m_folder(folder)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const QString path = QStringLiteral("%1/%2%3-%4%5")
                                 .arg(folder, TemporaryPrefix)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++temporaryFiles)
                                 .arg(TemporarySuffix);
        DraftFileSteps::Created created = DraftFileSteps::create(path);
        // A name held by another file, or lost to a concurrent cleanup, only moves the search on
        // to the next counter value.
        if (created.outcome == Outcome::NameTaken)
            continue;
        if (created.outcome == Outcome::Failed)
            fail(QStringLiteral("Cannot write to the drafts folder %1").arg(shownFolder()),
                 created.reason);
        m_fd = created.fd;
        m_lock = std::move(created.lock);
        m_temporaryPath = path;
        return;
    }
    throw Failure(
        QStringLiteral("Cannot find a free file name in the drafts folder %1").arg(shownFolder()));
}

DraftFile::~DraftFile()
{
    if (m_fd >= 0)
        DraftFileSteps::close(m_fd);
    if (!m_temporaryPath.isEmpty())
        QFile::remove(m_temporaryPath);
}

QString DraftFile::shownFolder() const
{
    return QDir::toNativeSeparators(m_folder);
}

void DraftFile::fail(const QString& what, const QString& reason)
{
    throw Failure(QStringLiteral("%1: %2").arg(what, reason));
}

QString DraftFile::complete()
{
    const QString notWritten =
        QStringLiteral("The message could not be written to the drafts folder %1")
            .arg(shownFolder());
    const QString reason =
        DraftFileSteps::flushAndClose(std::exchange(m_fd, -1), m_temporaryPath, m_lock);
    if (!reason.isEmpty())
        fail(notWritten, reason);

    // The time names the file for the user; the counter keeps two messages of the same
    // second, or of two running programs, apart.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const QString path =
            QStringLiteral("%1/Parcelwick %2-%3.eml").arg(m_folder, stamp).arg(++messages);
        const DraftFileSteps::Renamed renamed =
            DraftFileSteps::renameWithoutReplacing(m_temporaryPath, path);
        if (renamed.outcome == Outcome::NameTaken)
            continue;
        if (renamed.outcome == Outcome::Failed)
            fail(notWritten, renamed.reason);
        // Clearing the path is what keeps the destructor from deleting the finished message.
        m_temporaryPath.clear();
        return path;
    }
    throw Failure(
        QStringLiteral("Cannot find a free file name in the drafts folder %1").arg(shownFolder()));
}

void DraftFile::removeAbandoned(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(
        {TemporaryPrefix + QLatin1Char('*') + TemporarySuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        // Held while it is removed, so its process, if it lives, keeps it.
        const OwnerLock lock = OwnerLock::take(path);
        // When the lock cannot be taken, the file's owner still holds it, so the file is left
        // alone.
        if (lock.isHeld())
            QFile::remove(path);
    }
}

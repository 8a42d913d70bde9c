#include "draftfile.h"

#include "failure.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <unistd.h>

namespace {
const QString TemporaryPrefix = QStringLiteral(".parcelwick-draft-");
const QString TemporarySuffix = QStringLiteral(".part");
constexpr int Attempts = 10000;

std::atomic<unsigned> temporaryFiles{0};
std::atomic<unsigned> messages{0};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Renames without replacing a file that exists; where the file system cannot do that
// in one step, links the new name and removes the old.
int renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}
} // namespace

DraftFile::DraftFile(const QString& folder) : m_folder(folder)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const QString path = QStringLiteral("%1/%2%3-%4%5")
                                 .arg(folder, TemporaryPrefix)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++temporaryFiles)
                                 .arg(TemporarySuffix);
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      0600);
        if (m_fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(QStringLiteral("Cannot write to the drafts folder %1").arg(folder), errno);
        }
        // A start that clears ended processes' files may remove this one before its
        // lock is taken; then another name is tried.
        m_lock = OwnerLock::take(path);
        if (m_lock.isHeld()) {
            m_temporaryPath = path;
            return;
        }
        ::close(m_fd);
        m_fd = -1;
    }
    throw Failure(
        QStringLiteral("Cannot find a free file name in the drafts folder %1").arg(folder));
}

DraftFile::~DraftFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporaryPath.isEmpty())
        QFile::remove(m_temporaryPath);
}

void DraftFile::fail(const QString& what, int error)
{
    throw Failure(QStringLiteral("%1: %2").arg(what, systemError(error)));
}

QString DraftFile::complete()
{
    const QString notWritten =
        QStringLiteral("The message could not be written to the drafts folder %1").arg(m_folder);
    if (::fsync(m_fd) != 0)
        fail(notWritten, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(notWritten, errno);

    // The time names the file for the user; the counter keeps two messages of the same
    // second, or of two running programs, apart.
    const QByteArray from = QFile::encodeName(m_temporaryPath);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const QString path =
            QStringLiteral("%1/Parcelwick %2-%3.eml").arg(m_folder, stamp).arg(++messages);
        const int error = renameWithoutReplacing(from, QFile::encodeName(path));
        if (error == EEXIST)
            continue;
        if (error != 0)
            fail(notWritten, error);
        m_temporaryPath.clear();
        return path;
    }
    throw Failure(
        QStringLiteral("Cannot find a free file name in the drafts folder %1").arg(m_folder));
}

void DraftFile::removeAbandoned(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(
        {TemporaryPrefix + QLatin1Char('*') + TemporarySuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        // Held while it is removed, so its process, if it lives, keeps it.
        const OwnerLock lock = OwnerLock::take(path);
        if (lock.isHeld())
            QFile::remove(path);
    }
}

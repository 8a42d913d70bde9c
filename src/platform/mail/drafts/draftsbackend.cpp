#include "draftsbackend.h"

#include "desktop.h"
#include "draftmessage.h"
#include "failure.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Proves the folder writable by creating a file in it and removing it again.
void requireWritableFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error || !QFileInfo(folder).isDir())
        throw Failure(QStringLiteral("Cannot create the drafts folder %1: %2")
                          .arg(folder, error ? QString::fromLocal8Bit(error.message())
                                             : QStringLiteral("not a folder")));
    int fd = -1;
    const QString probe = DraftsApplication::createUniqueFile(folder, &fd);
    ::close(fd);
    QFile::remove(probe);
}
} // namespace

DraftsApplication::DraftsApplication(const QString& folder, Desktop& desktop)
    : m_folder(folder), m_desktop(desktop)
{
    requireWritableFolder(m_folder);
}

std::unique_ptr<MailItem> DraftsApplication::CreateItem(int itemType)
{
    requireMailItem(itemType);
    return std::make_unique<DraftsItem>(m_folder, m_desktop);
}

QString DraftsApplication::createUniqueFile(const QString& folder, int* fd)
{
    // The time names the file for the user; the counter and O_EXCL keep two
    // messages of the same second, or of two running programs, apart.
    static std::atomic<unsigned> counter{0};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QString path =
            QStringLiteral("%1/Parcelwick %2-%3.eml").arg(folder, stamp).arg(++counter);
        *fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     0644);
        if (*fd >= 0)
            return path;
        if (errno != EEXIST)
            throw Failure(QStringLiteral("Cannot write to the drafts folder %1: %2")
                              .arg(folder, systemError(errno)));
    }
    throw Failure(
        QStringLiteral("Cannot find a free file name in the drafts folder %1").arg(folder));
}

void DraftsItem::Display()
{
    int fd = -1;
    const QString path = DraftsApplication::createUniqueFile(m_folder, &fd);
    try {
        WriteDraftMessage(*this, fd);
    } catch (...) {
        ::close(fd);
        QFile::remove(path);
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        QFile::remove(path);
        throw Failure(
            QStringLiteral("The message could not be written: %1").arg(systemError(error)));
    }
    if (!m_desktop.open(path))
        throw Failure(
            QStringLiteral("The message was saved as %1, but no program opened it").arg(path));
}

/*
 * Reads an open file's device, inode, size and last change with fstat, the change time in
 * nanoseconds; a closed file gives the text of EBADF instead.
 */
#include "fileidentity.h"

#include <cerrno>
#include <cstring>
#include <QFile>
#include <sys/stat.h>

std::optional<FileIdentity> FileIdentity::of(const QFile& file, QString* whyNot)
{
    struct stat status = {};
    if (file.handle() < 0 || ::fstat(file.handle(), &status) != 0) {
        if (whyNot)
            *whyNot = QString::fromLocal8Bit(std::strerror(file.handle() < 0 ? EBADF : errno));
        return std::nullopt;
    }
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                        qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

#include "ownerlock.h"

#include <fcntl.h>
#include <QFile>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

OwnerLock OwnerLock::take(const QString& path)
{
    OwnerLock lock;
    const QByteArray name = QFile::encodeName(path);
    // The descriptor is closed in every program this one starts, so none of them
    // keeps the lock after this process has ended.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return lock;
    lock.m_fd = fd;
    struct stat opened = {}, named = {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &opened) != 0 ||
        ::lstat(name.constData(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino)
        lock.release();
    return lock;
}

void OwnerLock::release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

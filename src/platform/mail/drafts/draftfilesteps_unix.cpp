#include "draftfilesteps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <unistd.h>

namespace DraftFileSteps {
namespace {
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

Created create(const QString& path)
{
    Created created;
    created.fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created.fd < 0) {
        created.outcome = errno == EEXIST ? Outcome::NameTaken : Outcome::Failed;
        created.reason = systemError(errno);
        return created;
    }
    // A start that clears ended processes' files may remove this one before its lock is
    // taken; then another name is tried.
    created.lock = OwnerLock::take(path);
    if (!created.lock.isHeld()) {
        ::close(created.fd);
        created.fd = -1;
        created.outcome = Outcome::NameTaken;
        return created;
    }
    created.outcome = Outcome::Done;
    return created;
}

QString flushAndClose(int fd, const QString&, OwnerLock&)
{
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return systemError(error);
    }
    return ::close(fd) == 0 ? QString() : systemError(errno);
}

void close(int fd)
{
    ::close(fd);
}

// Where the file system cannot rename without replacing in one step, the new name is
// linked and the old removed.
Renamed renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return {Outcome::Done, {}};
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return {Outcome::Done, {}};
        }
        error = errno;
    }
    return {error == EEXIST ? Outcome::NameTaken : Outcome::Failed, systemError(error)};
}

} // namespace DraftFileSteps

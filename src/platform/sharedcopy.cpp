/*
 * Gives target the contents of source as cheaply as the file system allows: a hard link, else a
 * FICLONE reflink into a newly created file, else a byte copy. Both the link and the exclusive
 * create refuse an existing target, and once target is created any failure unlinks it before
 * throwing.
 */
#include "sharedcopy.h"

#include "failure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <QFile>
#include <sys/ioctl.h>
#include <unistd.h>

namespace SharedCopy {
namespace {
// Takes the error number as an argument, because errno may change between the failing call and
// this one.
[[noreturn]] void fail(const QString& target, int error)
{
    throw Failure(QStringLiteral("Cannot make %1: %2")
                      .arg(target, QString::fromLocal8Bit(std::strerror(error))));
}

// Copies what is left of in to out; 0 or the system's error.
int copyBytes(int in, int out)
{
    bool kernelCopy = true;
    char buffer[1 << 16];
    for (;;) {
        ssize_t done = -1;
        if (kernelCopy) {
            // Null offsets advance the file positions, so the read/write fallback resumes where
            // the kernel copy stopped.
            done = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            // These errors mean the kernel cannot copy between these two files; any other error is
            // a real failure.
            if (done < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            done = ::read(in, buffer, sizeof buffer);
            for (ssize_t written = 0; done > 0 && written < done;) {
                const ssize_t now = ::write(out, buffer + written, size_t(done - written));
                if (now < 0)
                    return errno;
                written += now;
            }
        }
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (done == 0)
            return 0;
    }
}
} // namespace

Kind make(const QString& source, const QString& target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    // Following links, so that a held file's /proc/self/fd name links the file itself.
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
        return Kind::HardLink;
    // Any other link error falls back to a copy.
    if (errno == EEXIST)
        fail(target, errno);

    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        fail(target, errno);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        fail(target, error);
    }
    Kind kind = Kind::Reflink;
    int error = ::ioctl(out, FICLONE, in) == 0 ? 0 : -1;
    if (error != 0) {
        kind = Kind::Bytes;
        error = copyBytes(in, out);
    }
    // A write error can first show at close; it is reported only when nothing failed earlier.
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    if (error != 0) {
        ::unlink(to.constData());
        fail(target, error);
    }
    return kind;
}

} // namespace SharedCopy

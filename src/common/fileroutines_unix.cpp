#include "failure.h"
#include "fileroutines.h"
#include "systemnames.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Main {

bool FileIsPresent(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info
    {
    };
    return ::stat(SystemNames::encode(path).constData(), &info) == 0;
}

bool IsFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat info
    {
    };
    if (::stat(SystemNames::encode(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode);
}

void ForceDeleteFile(const QString& path)
{
    // Read-only files go too: on POSIX a file's own mode never stops its removal,
    // so only a real error (missing file, folder that denies writing) remains.
    const QByteArray name = SystemNames::encode(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        throw Failure(QStringLiteral("File not found"), Failure::FileNotFound);
    if (S_ISDIR(info.st_mode))
        throw Failure(QStringLiteral("File not found"), Failure::FileNotFound);
    if (::unlink(name.constData()) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS)
            throw Failure(QStringLiteral("Permission denied"), Failure::PermissionDenied);
        throw Failure(QString::fromLocal8Bit(std::strerror(error)));
    }
}

} // namespace Main

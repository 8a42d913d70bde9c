#include "privatefiles.h"

#include <cerrno>
#include <cstring>
#include <QDir>
#include <sys/stat.h>

// A user's own profile folders (%LOCALAPPDATA%) are already closed to other users, and
// what is made in them inherits that; here only the folders need making.
namespace PrivateFiles {

int makeFolder(const QString& path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    struct _stat64 status = {};
    if (::_wstat64(native.c_str(), &status) == 0)
        return (status.st_mode & _S_IFDIR) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const QString above = QDir::cleanPath(path + QStringLiteral("/.."));
    if (above != QDir::cleanPath(path)) {
        if (const int error = makeFolder(above); error != 0)
            return error;
    }
    if (::_wmkdir(native.c_str()) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

bool restrictFile(const QString&)
{
    return true;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace PrivateFiles

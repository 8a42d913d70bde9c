/*
 * Unix versions: folders are made one level at a time with mkdir 0700, files are narrowed with
 * chmod 0600, and error numbers are worded by strerror.
 */
#include "privatefiles.h"

#include <cerrno>
#include <cstring>
#include <QFile>
#include <sys/stat.h>

namespace PrivateFiles {

int makeFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status = {};
    if (::stat(encoded.constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    // The folder above first; "/" and "." always exist, so this ends.
    const qsizetype slash = encoded.lastIndexOf('/');
    // For "/a/b" slash is 2, so "/a" is made first; for "/a" it is 0 and for "a" it is -1, so
    // neither of those recurses.
    if (slash > 0) {
        if (const int error = makeFolder(QFile::decodeName(encoded.left(slash))); error != 0)
            return error;
    }
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

bool restrictFile(const QString& path)
{
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace PrivateFiles

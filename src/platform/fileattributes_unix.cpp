/*
 * Builds the Windows-style bits from POSIX status: lstat finds the entry and whether it is a link,
 * and stat then reads the target's type and write bit.
 */
#include "fileattributes.h"

#include "systemerror.h"

#include <cerrno>
#include <QFile>
#include <sys/stat.h>

namespace FileAttributes {
namespace {

int typeBits(mode_t mode)
{
    if (S_ISDIR(mode))
        return Directory;
    return S_ISREG(mode) ? Archive : 0;
}
} // namespace

bool isHidden(const QString& path)
{
    qsizetype end = path.size();
    // Strips trailing slashes but keeps at least one character, so "/" stays "/"; for
    // "/home/.cache/" end becomes 12, start 6, and the name ".cache".
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const qsizetype start = path.lastIndexOf(QLatin1Char('/'), end - 1) + 1;
    const QStringView name = QStringView(path).mid(start, end - start);
    return name.startsWith(QLatin1Char('.')) && name != u"." && name != u"..";
}

int of(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link
    {
    };
    if (::lstat(name.constData(), &link) != 0)
        throwSystemError(errno);
    int attributes = isHidden(path) ? Hidden : 0;
    struct stat target = link;
    if (S_ISLNK(link.st_mode)) {
        attributes |= ReparsePoint;
        if (::stat(name.constData(), &target) != 0)
            return attributes; // a link to nothing has no type of its own
    }
    attributes |= typeBits(target.st_mode);
    // Only the owner's write bit is checked, not whether the current user may write.
    if (!(target.st_mode & S_IWUSR))
        attributes |= ReadOnly;
    return attributes;
}

bool isRootFolder(const QString& path)
{
    struct stat folder
    {
    };
    struct stat root
    {
    };
    // Compares device and inode, so a path such as "/tmp/.." or a link to the root also counts.
    return ::stat(QFile::encodeName(path).constData(), &folder) == 0 && ::stat("/", &root) == 0 &&
           folder.st_dev == root.st_dev && folder.st_ino == root.st_ino;
}

bool isRegularFile(const QString& path)
{
    struct stat info
    {
    };
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

} // namespace FileAttributes

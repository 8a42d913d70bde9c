/*
 * Reads attributes directly from GetFileAttributesW, with paths converted by LongPath::native so
 * that long paths also work.
 */
#include "fileattributes.h"
#include "longpath_win.h"
#include "systemerror.h"

#include <cerrno>
#include <QDir>
#include <QFileInfo>
#include <windows.h>

// Windows keeps the attributes themselves; they are read as they are.
namespace FileAttributes {

bool isHidden(const QString& path)
{
    // Unlike the POSIX build, this asks the disk, so a missing path is not hidden.
    const DWORD attributes = ::GetFileAttributesW(LongPath::native(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

int of(const QString& path)
{
    const DWORD attributes = ::GetFileAttributesW(LongPath::native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Any error other than access denied is reported as a missing path.
        throwSystemError(error == ERROR_ACCESS_DENIED ? EACCES : ENOENT);
    }
    // Only these six bits are kept; the enum values equal the matching Windows flags, so no
    // mapping is needed.
    constexpr DWORD Kept = ReadOnly | Hidden | System | Directory | Archive | ReparsePoint;
    return int(attributes & Kept);
}

bool isRootFolder(const QString& path)
{
    // Either test alone is enough to count as root.
    return QFileInfo(path).isRoot() || QDir(path).isRoot();
}

bool isRegularFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(LongPath::native(path).c_str());
    // Anything that is neither a directory nor a device counts as a regular file.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

} // namespace FileAttributes

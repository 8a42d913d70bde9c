/*
 * Windows versions of the file tests and the forced delete. Each passes its path through
 * LongPath::native, so relative and long paths reach the wide API calls. A folder counts as a
 * missing file when it comes to deleting.
 */
#include "failure.h"
#include "fileroutines.h"
#include "longpath_win.h"

#include <windows.h>

namespace Main {

bool FileIsPresent(const QString& path)
{
    // An empty path is answered false without calling the system.
    if (path.isEmpty())
        return false;
    return ::GetFileAttributesW(LongPath::native(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(LongPath::native(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ForceDeleteFile(const QString& path)
{
    // Read-only files go too: the attribute is cleared first.
    const std::wstring name = LongPath::native(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw Failure(QStringLiteral("File not found"), Failure::FileNotFound);
    // DeleteFileW fails on a read-only file, so that bit alone is cleared first and the other
    // attributes are kept.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(name.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!::DeleteFileW(name.c_str())) {
        const DWORD error = ::GetLastError();
        // A file held open elsewhere is reported as permission denied, the same as an access
        // failure. Any other code is carried in the Failure's text.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            throw Failure(QStringLiteral("Permission denied"), Failure::PermissionDenied);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            throw Failure(QStringLiteral("File not found"), Failure::FileNotFound);
        throw Failure(QStringLiteral("Windows error %1").arg(error));
    }
}

} // namespace Main

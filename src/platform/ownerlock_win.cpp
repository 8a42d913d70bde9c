#include "longpath_win.h"
#include "ownerlock.h"

#include <utility>
#include <windows.h>

// The lock is a handle with write access that shares reading and deletion but not
// writing: a second lock, which asks for write access too, is refused while it is held,
// yet anyone may still list the folder and remove what is in it (a folder's own removal
// waits for the handle). The system closes the handle when the process ends, however it
// ends.

OwnerLock OwnerLock::take(const QString& path)
{
    OwnerLock lock;
    // Not inherited by the programs this one starts; links are not followed.
    const HANDLE handle =
        ::CreateFileW(LongPath::native(path).c_str(), GENERIC_READ | FILE_WRITE_DATA,
                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lock;
    // Handles are small multiples of four, well within an int.
    lock.m_fd = int(reinterpret_cast<quintptr>(handle));
    return lock;
}

void OwnerLock::release()
{
    if (m_fd >= 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(quintptr(std::exchange(m_fd, -1))));
}

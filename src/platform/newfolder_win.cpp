#include "longpath_win.h"
#include "newfolder.h"

#include <windows.h>

namespace NewFolder {

// The folder inherits the access of the per-user folder it is made in.
bool make(const QString& path, QString* reason)
{
    if (::CreateDirectoryW(LongPath::native(path).c_str(), nullptr))
        return true;
    const DWORD error = ::GetLastError();
    *reason =
        error == ERROR_ALREADY_EXISTS ? QString() : QStringLiteral("Windows error %1").arg(error);
    return false;
}

} // namespace NewFolder

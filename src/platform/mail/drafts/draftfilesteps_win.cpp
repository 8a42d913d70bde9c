/*
 * Carries out the draft file steps with Windows handles. create opens the path exclusively and
 * wraps the handle in a C descriptor. flushAndClose flushes and closes that descriptor, then takes
 * an OwnerLock that holds the file until it is renamed. renameWithoutReplacing relies on
 * MoveFileExW refusing a target that exists.
 */
#include "draftfilesteps.h"
#include "longpath_win.h"

#include <fcntl.h>
#include <io.h>
#include <QtGlobal>
#include <windows.h>

// The handle that writes the file is its lock while it is written: it shares no writing,
// and a lock asks for write access. Between writing and renaming, an OwnerLock holds it.
namespace DraftFileSteps {
namespace {
bool nameTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}
} // namespace

Created create(const QString& path)
{
    Created created;
    const HANDLE handle = ::CreateFileW(LongPath::native(path).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        created.outcome = nameTaken(error) ? Outcome::NameTaken : Outcome::Failed;
        created.reason = qt_error_string(int(error));
        return created;
    }
    // The descriptor takes over the handle, so from here on only _close releases it; when wrapping
    // fails, the handle is closed here and the outcome stays at its default, Failed.
    created.fd = ::_open_osfhandle(intptr_t(handle), _O_WRONLY | _O_BINARY);
    if (created.fd < 0) {
        ::CloseHandle(handle);
        created.reason = qt_error_string(ERROR_TOO_MANY_OPEN_FILES);
        return created;
    }
    created.outcome = Outcome::Done;
    return created;
}

QString flushAndClose(int fd, const QString& path, OwnerLock& lock)
{
    const bool flushed = ::FlushFileBuffers(HANDLE(::_get_osfhandle(fd)));
    const DWORD error = flushed ? ERROR_SUCCESS : ::GetLastError();
    // The descriptor is closed even after a failed flush; the flush error is read first so that
    // closing cannot overwrite it.
    const bool closed = ::_close(fd) == 0;
    if (!flushed)
        return qt_error_string(int(error));
    if (!closed)
        return qt_error_string(ERROR_WRITE_FAULT);
    lock = OwnerLock::take(path);
    return QString();
}

void close(int fd)
{
    ::_close(fd);
}

Renamed renameWithoutReplacing(const QString& from, const QString& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing target, and nameTaken turns
    // that into NameTaken; write-through makes the call return only once the move is on disk.
    if (::MoveFileExW(LongPath::native(from).c_str(), LongPath::native(to).c_str(),
                      MOVEFILE_WRITE_THROUGH))
        return {Outcome::Done, {}};
    const DWORD error = ::GetLastError();
    return {nameTaken(error) ? Outcome::NameTaken : Outcome::Failed, qt_error_string(int(error))};
}

} // namespace DraftFileSteps

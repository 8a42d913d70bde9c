/*
 * Keeps each archive of a set in a temporary file, shared for reading and deletion, until
 * publishArchives names the whole set. Each file is registered in a CleanupSlot on g_slots for the
 * console handler, which runs on its own thread. The handler sets g_ending and then takes
 * g_publishing, which publishArchives holds while renaming. So a set is either fully named or
 * rolled back before the handler deletes what is still armed.
 */
#include "pathtext.h"
#include "pendingarchive.h"
#include "pendingnames.h"
#include "systemfiles.h"
#include "systemfiles_win.h"
#include "zipfailure.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>

namespace ziptool {

namespace fs = std::filesystem;
using namespace pendingnames;
using namespace windows;

// A temporary file's name for the console handler, which runs on a thread of its own.
// Slots are only ever added, never freed: a run has few archives.
struct CleanupSlot
{
    std::wstring path;
    std::atomic<bool> armed{true};
    CleanupSlot* next = nullptr;
};

namespace {

constexpr size_t StreamBufferSize = 1 << 20;

std::atomic<CleanupSlot*> g_slots{nullptr};
// Held while names are given, so that an ending run never leaves half a set.
std::mutex g_publishing;
std::atomic<bool> g_ending{false};

BOOL WINAPI removeAndEnd(DWORD)
{
    // Set before waiting for the lock, so a publishArchives already inside sees it after its loop
    // and takes its names back.
    g_ending = true;
    const std::lock_guard lock(g_publishing);
    for (CleanupSlot* slot = g_slots.load(); slot; slot = slot->next)
        if (slot->armed)
            ::DeleteFileW(slot->path.c_str()); // opened with FILE_SHARE_DELETE: goes at once
    return FALSE;                              // the system's own handling ends the process
}

CleanupSlot* armedSlot(const std::wstring& temporary)
{
    auto* slot = new CleanupSlot;
    slot->path = temporary;
    slot->next = g_slots.load();
    g_slots.store(slot);
    return slot;
}

bool isRunning(uint64_t processId)
{
    if (processId == ::GetCurrentProcessId())
        return true;
    const HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(processId));
    // Only ERROR_INVALID_PARAMETER counts as no such process; every other failure leaves the file
    // alone.
    if (!process)
        return ::GetLastError() != ERROR_INVALID_PARAMETER; // denied: it exists
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

void removeStaleTemporaries(const fs::path& archive)
{
    std::vector<std::string> names;
    try {
        names = systemfiles::childNames(folderOf(archive));
    } catch (const ZipFailure&) {
        return; // creating our own file reports the problem
    }
    for (const std::string& name : names) {
        const uint64_t owner = ownerOf(archive, name);
        // Names for which ownerOf gives 0 are skipped, as are those of running processes.
        if (owner == 0 || isRunning(owner))
            continue;
        // Opening it with no sharing fails while anyone still has it open.
        const HANDLE stale = ::CreateFileW(
            extendedPath(folderOf(archive) / pathOf(name)).c_str(), DELETE, 0, nullptr,
            OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        // Closing the handle deletes the file through FILE_FLAG_DELETE_ON_CLOSE; with
        // FILE_FLAG_OPEN_REPARSE_POINT a link itself goes, not its target.
        if (stale != INVALID_HANDLE_VALUE)
            ::CloseHandle(stale);
    }
}

} // namespace

void installSignalCleanup()
{
    ::SetConsoleCtrlHandler(removeAndEnd, TRUE);
}

PendingArchive::PendingArchive(const fs::path& archive, unsigned serial) : m_archive(archive)
{
    const DWORD existing = ::GetFileAttributesW(extendedPath(archive).c_str());
    // A folder at the archive's name is refused with EISDIR's message.
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY))
        throw createFailure(archive, std::strerror(EISDIR));
    if (serial == 0)
        removeStaleTemporaries(archive);
    m_temporary = temporaryFor(archive, ::GetCurrentProcessId(), serial);

    const std::wstring temporary = extendedPath(m_temporary);
    ::DeleteFileW(temporary.c_str()); // a leftover of a dead process that had our number
    // Others may read it, and the console handler may remove it while it is open.
    const HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    // CREATE_NEW fails on an existing name, hence the delete before it.
    if (handle == INVALID_HANDLE_VALUE)
        throw createFailure(archive, errorText(::GetLastError()));
    // Armed as soon as the file exists, so the handler removes it from here on.
    m_slot = armedSlot(temporary);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    m_stream = fd < 0 ? nullptr : ::_fdopen(fd, "w+b");
    if (!m_stream) {
        const int error = errno;
        // Once _open_osfhandle succeeds, the descriptor owns the handle, and closing the
        // descriptor closes it; before that, the handle is closed on its own.
        if (fd < 0)
            ::CloseHandle(handle);
        else
            ::_close(fd);
        m_slot->armed = false;
        ::DeleteFileW(temporary.c_str());
        throw createFailure(archive, std::strerror(error));
    }
    std::setvbuf(m_stream, nullptr, _IOFBF, StreamBufferSize);
}

PendingArchive::~PendingArchive()
{
    if (m_stream)
        std::fclose(m_stream);
    if (m_slot && m_slot->armed) {
        m_slot->armed = false;
        ::DeleteFileW(m_slot->path.c_str());
    }
}

void PendingArchive::restart()
{
    if (std::fflush(m_stream) != 0)
        throw writeFailure(m_archive, errno);
    // _chsize_s returns an errno value itself rather than setting errno.
    if (const int error = ::_chsize_s(::_fileno(m_stream), 0))
        throw writeFailure(m_archive, error);
    std::rewind(m_stream);
}

void PendingArchive::finish()
{
    FILE* stream = m_stream;
    m_stream = nullptr;
    std::string reason;
    if (std::fflush(stream) != 0)
        reason = std::strerror(errno);
    else if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)))))
        reason = errorText(::GetLastError());
    if (std::fclose(stream) != 0 && reason.empty())
        reason = std::strerror(errno);
    if (!reason.empty())
        throw writeFailure(m_archive, reason);
}

void publishArchives(std::vector<std::unique_ptr<PendingArchive>>& archives,
                     const std::vector<fs::path>& names)
{
    // Holding the lock keeps the console handler from deleting anything until every name is given
    // or taken back.
    const std::lock_guard lock(g_publishing);
    size_t published = 0;
    DWORD error = ERROR_SUCCESS;
    for (; published < archives.size(); ++published) {
        PendingArchive& archive = *archives[published];
        if (!::MoveFileExW(archive.m_slot->path.c_str(), extendedPath(names[published]).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            error = ::GetLastError();
            break;
        }
        archive.m_slot->armed = false;
    }
    // On a failure, or once the handler has started, the names already given are deleted; the
    // handler deletes the still armed temporaries after the lock is released.
    if (error != ERROR_SUCCESS || g_ending) {
        for (size_t i = 0; i < published; ++i)
            ::DeleteFileW(extendedPath(names[i]).c_str());
    }
    if (error != ERROR_SUCCESS)
        throw writeFailure(names[published], errorText(error));
}

} // namespace ziptool

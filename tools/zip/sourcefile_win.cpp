/*
 * Opens and reads a source file on Windows. The file is opened through extendedPath with read,
 * write and delete sharing so other programs can still use it; directories and handles that are
 * not disk files are refused. Facts come from GetFileInformationByHandle on the same handle, with
 * the mode made up: a regular file, 0444 when the read-only attribute is set, 0644 otherwise.
 */
#include "sourcefile.h"
#include "systemfiles_win.h"
#include "zipfailure.h"

#include <algorithm>
#include <sys/stat.h>

namespace ziptool {

using namespace windows;

namespace {
HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}
} // namespace

SourceFile::SourceFile(const std::filesystem::path& path)
    : m_path(path), m_handle(reinterpret_cast<std::intptr_t>(
                        ::CreateFileW(extendedPath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)))
{
    if (handleOf(m_handle) == INVALID_HANDLE_VALUE)
        throw readFailure(path, errorText(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handleOf(m_handle), &info)) {
        // A constructor that throws runs no destructor, so each later failure closes the handle
        // itself; the error is read before CloseHandle can change it.
        const DWORD error = ::GetLastError();
        ::CloseHandle(handleOf(m_handle));
        throw readFailure(path, errorText(error));
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        ::GetFileType(handleOf(m_handle)) != FILE_TYPE_DISK) {
        ::CloseHandle(handleOf(m_handle));
        throw readFailure(path, "it is not a regular file");
    }
    const bool readOnly = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    // High 1 and low 5 give 4294967301.
    m_facts.size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    m_facts.modified = unixSeconds(info.ftLastWriteTime);
    m_facts.mode = _S_IFREG | (readOnly ? 0444 : 0644);
}

SourceFile::~SourceFile()
{
    ::CloseHandle(handleOf(m_handle));
}

size_t SourceFile::read(uint8_t* into, size_t size)
{
    return readFully(into, size, -1);
}

size_t SourceFile::readAt(uint64_t offset, uint8_t* into, size_t size)
{
    return readFully(into, size, static_cast<int64_t>(offset));
}

size_t SourceFile::readFully(uint8_t* into, size_t size, int64_t offset)
{
    // A read at an offset moves the handle's position: it is put back afterwards.
    LARGE_INTEGER position{};
    if (offset >= 0 &&
        !::SetFilePointerEx(handleOf(m_handle), LARGE_INTEGER{}, &position, FILE_CURRENT))
        throw readFailure(m_path, errorText(::GetLastError()));
    size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const uint64_t from = uint64_t(offset) + done;
        at.Offset = DWORD(from);
        at.OffsetHigh = DWORD(from >> 32);
        DWORD got = 0;
        // ReadFile takes a DWORD length, so reads go in chunks of at most 1 GiB: a 3 GiB request
        // takes three calls.
        const DWORD wanted = DWORD(std::min<size_t>(size - done, 1 << 30));
        if (!::ReadFile(handleOf(m_handle), into + done, wanted, &got,
                        offset < 0 ? nullptr : &at)) {
            const DWORD error = ::GetLastError();
            // A positioned read at or past the end reports ERROR_HANDLE_EOF, which ends reading
            // like a 0-byte read.
            if (error == ERROR_HANDLE_EOF)
                break;
            throw readFailure(m_path, errorText(error));
        }
        if (got == 0)
            break;
        done += got;
    }
    if (offset >= 0)
        ::SetFilePointerEx(handleOf(m_handle), position, nullptr, FILE_BEGIN);
    return done;
}

void SourceFile::changedSize() const
{
    throw readFailure(m_path, "it changed size while it was being read");
}

} // namespace ziptool

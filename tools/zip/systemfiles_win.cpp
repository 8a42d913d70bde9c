/*
 * Implements the archiver's file-system calls with the Windows wide API. Each path given to a file
 * call here first goes through extendedPath, text crosses between UTF-8 and UTF-16 through wideOf
 * and utf8OfWide, and system error codes become one-line reasons through errorText. Failures to
 * read are thrown as the ZipFailure that readFailure builds. readAt and sizeOf work on the system
 * handle under a C stream, and ByteInput reads raw bytes from a file or from standard input.
 */
#include "systemfiles_win.h"

#include "pathtext.h"
#include "systemfiles.h"
#include "zipfailure.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <shellapi.h>
#include <sys/stat.h>

namespace ziptool {

namespace windows {

std::wstring extendedPath(const std::filesystem::path& path)
{
    std::wstring given = path.native();
    // Paths already in these device forms go to the system unparsed, so they are kept as given; in
    // that form forward slashes are not translated, which is why other paths get them turned to
    // backslashes below.
    if (given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0)
        return given;
    for (wchar_t& c : given)
        if (c == L'/')
            c = L'\\';
    if (given.empty())
        given = L".";
    // The sizing call returns the length including the terminating null, and the filling call
    // returns it without; zero, or a result not below the buffer size, means failure, and the path
    // is then used unchanged.
    DWORD length = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    length = ::GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return given;
    full.resize(length);
    // "\\?\" names take no trailing separator, except a drive's root ("C:\").
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    // For example "\\srv\share\x" becomes "\\?\UNC\srv\share\x", while "C:\a\b\" has its trailing
    // separator dropped and becomes "\\?\C:\a\b".
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring wideOf(const std::string& utf8)
{
    // An empty input returns early because a zero length would make the conversion call fail;
    // without MB_ERR_INVALID_CHARS, invalid bytes do not fail the call.
    if (utf8.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string utf8OfWide(const std::wstring& wide, bool& valid)
{
    valid = true;
    if (wide.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                             int(wide.size()), nullptr, 0, nullptr, nullptr);
    // With WC_ERR_INVALID_CHARS the sizing call returns zero for a lone surrogate, which is how
    // valid becomes false.
    if (length <= 0) {
        valid = false;
        return {};
    }
    std::string utf8(size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), int(wide.size()), utf8.data(),
                          length, nullptr, nullptr);
    return utf8;
}

std::string errorText(DWORD error)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer with LocalAlloc, so it is released with LocalFree once the
    // text is copied.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
    if (text)
        ::LocalFree(text);
    // Trailing line breaks, spaces and periods are trimmed so the reason can end a "cannot read
    // ...: REASON" line.
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                             wide.back() == L'.'))
        wide.pop_back();
    bool valid = true;
    std::string reason = utf8OfWide(wide, valid);
    if (reason.empty())
        reason = "system error " + std::to_string(error);
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return "another program has it open and lets no one read it (" + reason + ")";
    return reason;
}

int64_t unixSeconds(const FILETIME& time)
{
    const uint64_t ticks = uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    constexpr uint64_t TicksTo1970 = 116444736000000000ULL;
    // FILETIME counts 100-nanosecond ticks since 1601; times before 1970 become 0, and TicksTo1970
    // plus 10000000 ticks gives 1.
    return ticks < TicksTo1970 ? 0 : int64_t((ticks - TicksTo1970) / 10000000ULL);
}

} // namespace windows

namespace systemfiles {

namespace fs = std::filesystem;
using namespace windows;

NodeStatus statusOf(const fs::path& path)
{
    // Attribute rights only: no sharing mode of another program stands in the way.
    const HANDLE handle =
        ::CreateFileW(extendedPath(path).c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw readFailure(path, errorText(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info);
    // The error is taken straight after the query, before GetFileType and CloseHandle can
    // overwrite it.
    const DWORD error = ::GetLastError();
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    if (!known)
        throw readFailure(path, errorText(error));
    NodeStatus node;
    const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // The folder attribute wins; otherwise only a disk file counts as File, and pipes or character
    // devices are Other.
    node.kind = folder                   ? NodeStatus::Kind::Folder
                : type == FILE_TYPE_DISK ? NodeStatus::Kind::File
                                         : NodeStatus::Kind::Other;
    const bool readOnly = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    node.facts.size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    node.facts.modified = unixSeconds(info.ftLastWriteTime);
    // A Unix-style mode is made up from the attributes: folders 0755, read-only files 0444, other
    // files 0644.
    node.facts.mode = folder ? (_S_IFDIR | 0755) : (_S_IFREG | (readOnly ? 0444 : 0644));
    // The volume serial and 64-bit file index form a pair that two paths to the same file share.
    node.identity = {info.dwVolumeSerialNumber,
                     uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    return node;
}

std::vector<std::string> childNames(const fs::path& folder)
{
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = extendedPath(folder) + L"\\*";
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    std::vector<std::string> names;
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A first search that matches nothing gives an empty list rather than a failure.
        if (error == ERROR_FILE_NOT_FOUND)
            return names;
        throw readFailure(folder, errorText(error));
    }
    // The search handle is closed on every exit, including the throws inside the loop.
    std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> closer(search, ::FindClose);
    do {
        const std::wstring name = found.cFileName;
        // In a do-while, continue jumps to the condition, so FindNextFileW still runs for these
        // entries.
        if (name == L"." || name == L"..")
            continue;
        bool valid = true;
        names.push_back(utf8OfWide(name, valid));
        if (!valid)
            throw readFailure(folder, "it holds a name that is not valid Unicode");
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    // Only ERROR_NO_MORE_FILES is a normal end; any other failure of FindNextFileW is thrown.
    if (error != ERROR_NO_MORE_FILES)
        throw readFailure(folder, errorText(error));
    return names;
}

bool readAt(FILE* stream, uint64_t offset, uint8_t* into, size_t size, size_t& got)
{
    got = 0;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    // A read at an offset moves the handle's position, which the stream writes at.
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT))
        return false;
    bool fine = true;
    while (got < size) {
        OVERLAPPED at{};
        // The 64-bit offset is split across the two fields: offset 0x100000010 gives Offset 0x10
        // and OffsetHigh 1.
        at.Offset = DWORD(offset + got);
        at.OffsetHigh = DWORD((offset + got) >> 32);
        DWORD read = 0;
        // Chunks are capped at 1 GiB so the count fits a DWORD.
        const DWORD wanted = DWORD(std::min<size_t>(size - got, 1 << 30));
        if (!::ReadFile(handle, into + got, wanted, &read, &at)) {
            // Reaching the end is not a failure: it returns true with got below size, as does a
            // read of zero bytes.
            fine = ::GetLastError() == ERROR_HANDLE_EOF;
            break;
        }
        if (read == 0)
            break;
        got += read;
    }
    // The read's error is saved across the pointer restore so the caller still sees why the read
    // stopped.
    const DWORD error = ::GetLastError();
    ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    ::SetLastError(error);
    return fine;
}

int64_t sizeOf(FILE* stream)
{
    LARGE_INTEGER size{};
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    // Returns -1 when the size cannot be had.
    return ::GetFileSizeEx(handle, &size) ? size.QuadPart : -1;
}

void removeFileIfPresent(const fs::path& path)
{
    const std::wstring name = extendedPath(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    // Only an existing non-folder is deleted, and a failed delete is ignored.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        ::DeleteFileW(name.c_str());
}

std::vector<std::string> programArguments(int, char**)
{
    // The narrow arguments are in the ANSI code page; the wide command line has every name.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Index 0 is the program name and is skipped.
    for (int i = 1; wide && i < count; ++i) {
        bool valid = true;
        arguments.push_back(utf8OfWide(wide[i], valid));
    }
    if (wide)
        ::LocalFree(wide);
    return arguments;
}

std::string lastErrorText()
{
    return errorText(::GetLastError());
}

ByteInput::ByteInput(const std::string& source) : m_owned(source != "-")
{
    HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
    if (m_owned)
        handle = ::CreateFileW(extendedPath(pathOf(source)).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // GetStdHandle returns null when there is no standard input, which is treated as a failure to
    // read.
    if (handle == INVALID_HANDLE_VALUE || (!m_owned && handle == nullptr))
        throw readFailure(pathOf(source), errorText(::GetLastError()));
    m_handle = reinterpret_cast<std::intptr_t>(handle);
}

ByteInput::~ByteInput()
{
    if (m_owned)
        ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

long ByteInput::read(char* into, size_t size)
{
    DWORD got = 0;
    // Returns the bytes read, 0 at the end (a successful zero-byte read or a broken pipe) and -1
    // on any other failure.
    if (::ReadFile(reinterpret_cast<HANDLE>(m_handle), into, DWORD(std::min<size_t>(size, 1 << 30)),
                   &got, nullptr))
        return long(got);
    // The writer of a pipe closing it is its end.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

} // namespace systemfiles
} // namespace ziptool

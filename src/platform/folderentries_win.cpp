/*
 * Lists a folder on Windows with FindFirstFileW and FindNextFileW, keeping the search handle, the
 * folder's identity and the current entry in a Listing built inside the object's block. The first
 * entry arrives with the opening, so next hands it out once before asking for more. Each name is
 * turned into UTF-8 in the Listing's buffer, and the entry's attribute bits stand in for its type.
 */
#include "folderentries.h"
#include "longpath_win.h"
#include "systemerror.h"

#include <cerrno>
#include <new>
#include <windows.h>

namespace {
// What the listing keeps, placed in the object's own block.
struct Listing
{
    HANDLE find = INVALID_HANDLE_VALUE;
    FolderIdentity identity;
    bool pending = false; // the first entry comes with the opening
    WIN32_FIND_DATAW data{};
    char name[256 * 3 + 1] = {};
};

[[noreturn]] void throwLastError()
{
    const DWORD error = ::GetLastError();
    // Only access and sharing refusals become EACCES; every other error reads as ENOENT.
    throwSystemError(error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
                                                                                      : ENOENT);
}

FolderIdentity identityOf(const std::wstring& folder)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder; asking only for attributes, with
    // every share mode, keeps the open from getting in others' way.
    const HANDLE handle =
        ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throwLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!read)
        throwLastError();
    return {info.dwVolumeSerialNumber,
            (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow)};
}
} // namespace

// The Listing is placed in m_block with new, so it must fit there in both size and alignment.
static_assert(sizeof(Listing) <= 16384 && alignof(Listing) <= 8);

FolderEntries::FolderEntries(const QString& folder)
{
    const std::wstring native = LongPath::native(folder);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throwLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throwSystemError(ENOTDIR);
    auto* listing = new (m_block) Listing;
    m_descriptor = 0;
    listing->identity = identityOf(native);
    const std::wstring pattern =
        native + (native.empty() || native.back() == L'\\' ? L"*" : L"\\*");
    listing->find = ::FindFirstFileW(pattern.c_str(), &listing->data);
    if (listing->find == INVALID_HANDLE_VALUE) {
        // No match is not an error: the folder then has no entries, and find stays invalid so that
        // next gives false.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            throwLastError();
    } else {
        listing->pending = true;
    }
}

FolderEntries::~FolderEntries()
{
    auto* listing = std::launder(reinterpret_cast<Listing*>(m_block));
    if (listing->find != INVALID_HANDLE_VALUE)
        ::FindClose(listing->find);
    listing->~Listing();
}

FolderIdentity FolderEntries::identity() const
{
    return std::launder(reinterpret_cast<const Listing*>(m_block))->identity;
}

bool FolderEntries::next()
{
    auto* listing = std::launder(reinterpret_cast<Listing*>(m_block));
    m_entry = nullptr;
    if (listing->find == INVALID_HANDLE_VALUE)
        return false;
    if (!listing->pending && !::FindNextFileW(listing->find, &listing->data)) {
        if (::GetLastError() != ERROR_NO_MORE_FILES)
            throwLastError();
        return false;
    }
    listing->pending = false;
    // The length counts the terminator, so the name ends at length − 1; a failed conversion gives
    // 0 and an empty name.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, listing->data.cFileName, -1, listing->name,
                                             int(sizeof listing->name), nullptr, nullptr);
    listing->name[length > 0 ? length - 1 : 0] = '\0';
    m_entry = listing->name;
    return true;
}

QByteArrayView FolderEntries::name() const
{
    return QByteArrayView(m_entry);
}

unsigned char FolderEntries::entryType() const
{
    return 0;
}

// Gives the current entry's attribute bits, not a file type.
int FolderEntries::resolvedType() const
{
    return int(std::launder(reinterpret_cast<const Listing*>(m_block))->data.dwFileAttributes);
}

// Junctions and folder links count as the folders they lead to.
bool FolderEntries::isFolder() const
{
    return resolvedType() & FILE_ATTRIBUTE_DIRECTORY;
}

bool FolderEntries::isRegularFile() const
{
    // Anything that is neither a folder nor a device counts as a regular file.
    return !(resolvedType() & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

QString FolderEntries::decodeName(QByteArrayView name)
{
    return QString::fromUtf8(name);
}

QByteArray FolderEntries::encodeName(const QString& name)
{
    return name.toUtf8();
}

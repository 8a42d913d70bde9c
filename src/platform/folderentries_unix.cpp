/*
 * Lists a folder on Linux by reading raw dirent64 records with getdents64 into the object's own
 * block, stepping through them by record length. The current entry points into that block, so name
 * and the type queries hold only until the next call to next. Links and unknown types are resolved
 * with fstatat relative to the open folder, once per entry.
 */
#include "folderentries.h"
#include "systemerror.h"

#include <cerrno>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const dirent64* record(const char* entry)
{
    return reinterpret_cast<const dirent64*>(entry);
}
} // namespace

FolderEntries::FolderEntries(const QString& folder)
{
    m_descriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_descriptor < 0)
        throwSystemError(errno);
}

FolderEntries::~FolderEntries()
{
    ::close(m_descriptor);
}

FolderIdentity FolderEntries::identity() const
{
    struct stat info
    {
    };
    if (::fstat(m_descriptor, &info) != 0)
        throwSystemError(errno);
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

bool FolderEntries::next()
{
    m_type = -1;
    // Steps past the current record; on the first call there is none, so the offset stays 0.
    if (m_entry)
        m_offset += record(m_entry)->d_reclen;
    if (m_offset >= m_filled) {
        // Refills the used-up block; a return of 0 means there are no more entries, and next then
        // gives false.
        m_filled = ::getdents64(m_descriptor, m_block, sizeof m_block);
        m_offset = 0;
        if (m_filled < 0)
            throwSystemError(errno);
    }
    m_entry = m_filled > 0 ? m_block + m_offset : nullptr;
    return m_entry != nullptr;
}

QByteArrayView FolderEntries::name() const
{
    return QByteArrayView(record(m_entry)->d_name);
}

unsigned char FolderEntries::entryType() const
{
    return record(m_entry)->d_type;
}

int FolderEntries::resolvedType() const
{
    if (m_type >= 0)
        return m_type;
    struct stat info
    {
    };
    // Flags 0 follow links, so a broken link or a vanished entry gives 0 and counts as neither
    // folder nor file.
    const bool examined = ::fstatat(m_descriptor, record(m_entry)->d_name, &info, 0) == 0;
    m_type = examined ? int(info.st_mode & S_IFMT) : 0;
    return m_type;
}

// The listing's own type answers for everything but links and unknown types.
bool FolderEntries::isFolder() const
{
    const unsigned char type = entryType();
    if (type == DT_DIR)
        return true;
    return (type == DT_LNK || type == DT_UNKNOWN) && resolvedType() == S_IFDIR;
}

bool FolderEntries::isRegularFile() const
{
    const unsigned char type = entryType();
    if (type == DT_REG)
        return true;
    return (type == DT_LNK || type == DT_UNKNOWN) && resolvedType() == S_IFREG;
}

QString FolderEntries::decodeName(QByteArrayView name)
{
    return QString::fromLocal8Bit(name);
}

QByteArray FolderEntries::encodeName(const QString& name)
{
    return QFile::encodeName(name);
}

/*
 * Lists a folder through opendir and readdir, keeping the open stream and the current entry in a
 * private Open record. next must succeed before name or the type queries are called, since they
 * read the current entry. Where readdir names a plain kind of entry, that answers the type;
 * otherwise fstatat resolves it once per entry, and the result is cached until next.
 */
#include "folderentries.h"

#include "systemerror.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <QFile>
#include <sys/stat.h>

struct FolderEntries::Open
{
    DIR* dir = nullptr;
    const dirent* entry = nullptr;
    // The current entry's file type after links, resolved on first use; -1 when not
    // yet known, 0 when the entry could not be examined.
    mutable int type = -1;

    int resolvedType() const
    {
        if (type >= 0)
            return type;
        if (entry->d_type == DT_DIR)
            return type = S_IFDIR;
        struct stat info
        {
        };
        type =
            ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 ? int(info.st_mode & S_IFMT) : 0;
        return type;
    }
};

FolderEntries::FolderEntries(const QString& folder) : m_open(std::make_unique<Open>())
{
    m_open->dir = ::opendir(QFile::encodeName(folder).constData());
    if (!m_open->dir)
        throwSystemError(errno);
}

FolderEntries::~FolderEntries()
{
    ::closedir(m_open->dir);
}

FolderIdentity FolderEntries::identity() const
{
    struct stat info
    {
    };
    if (::fstat(::dirfd(m_open->dir), &info) != 0)
        throwSystemError(errno);
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

bool FolderEntries::next()
{
    // readdir returns null both at the end and on an error, so errno is zeroed first to tell the
    // two apart.
    errno = 0;
    m_open->entry = ::readdir(m_open->dir);
    // Clears the cached type so that the new entry is examined afresh.
    m_open->type = -1;
    if (!m_open->entry && errno != 0)
        throwSystemError(errno);
    return m_open->entry != nullptr;
}

QByteArrayView FolderEntries::name() const
{
    return QByteArrayView(m_open->entry->d_name);
}

bool FolderEntries::isFolder() const
{
    const unsigned char known = m_open->entry->d_type;
    if (known == DT_REG || known == DT_FIFO || known == DT_SOCK || known == DT_CHR ||
        known == DT_BLK)
        return false;
    return m_open->resolvedType() == S_IFDIR;
}

bool FolderEntries::isRegularFile() const
{
    return m_open->resolvedType() == S_IFREG;
}

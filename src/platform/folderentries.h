#pragma once

#include "folderlimits.h"

#include <compare>
#include <QByteArrayView>
#include <QString>

// Where a folder lives on disk; every path that leads to one folder gives the same.
struct FolderIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    auto operator<=>(const FolderIdentity&) const = default;
};

// The entries of one open folder, one at a time, in the order the system lists them
// ("." and ".." included). Meant for the stack: it holds its own read buffer.
class FolderEntries
{
public:
    // The platform's own limits, in bytes of the system's encoding, terminator included.
    static constexpr int MaxPathBytes = FolderLimits::PathBytes;
    static constexpr int MaxNameBytes = FolderLimits::NameBytes;

    // Opens the folder, links followed. Throws Failure 70 when the system refuses,
    // 76 when the path does not exist or is not a folder.
    explicit FolderEntries(const QString& folder);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    FolderIdentity identity() const;

    // The encoding of the names the entries give (the system's own on Unix, UTF-8 on
    // Windows, whose wide names have no 8-bit form of their own): a name as text, and
    // text as such a name.
    static QString decodeName(QByteArrayView name);
    static QByteArray encodeName(const QString& name);

    // Moves to the next entry; false after the last. Throws Failure when reading fails.
    bool next();
    // The current entry's name as the system gives it.
    QByteArrayView name() const;
    // Whether the current entry is a folder, or an existing regular file; links followed.
    bool isFolder() const;
    bool isRegularFile() const;

private:
    unsigned char entryType() const;
    int resolvedType() const;

    int m_descriptor = -1;
    // The system's records of the entries, filled a block at a time; kept inside the
    // object so that opening a folder costs no allocation.
    alignas(8) char m_block[16384];
    long m_filled = 0;
    long m_offset = 0;
    const char* m_entry = nullptr;
    // The current entry's file type after links, resolved on first use; -1 when not
    // yet known, 0 when the entry could not be examined.
    mutable int m_type = -1;
};

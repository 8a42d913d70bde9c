#pragma once

#include <climits>
#include <compare>
#include <memory>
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
// ("." and ".." included).
class FolderEntries
{
public:
    // The platform's own limits, in bytes of the system's encoding, terminator included.
    static constexpr int MaxPathBytes = PATH_MAX;
    static constexpr int MaxNameBytes = NAME_MAX;

    // Throws Failure 70 when the system refuses, 76 when the folder does not exist.
    explicit FolderEntries(const QString& folder);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    FolderIdentity identity() const;

    // Moves to the next entry; false after the last. Throws Failure when reading fails.
    bool next();
    // The current entry's name as the system gives it.
    QByteArrayView name() const;
    // Whether the current entry is a folder, or an existing regular file; links followed.
    bool isFolder() const;
    bool isRegularFile() const;

private:
    struct Open;
    std::unique_ptr<Open> m_open;
};

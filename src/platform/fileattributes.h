#pragma once

#include <QString>

// File attributes in the Windows bit numbering, read from the POSIX file status:
// directory for folders, archive for regular files, hidden for names that start
// with ".", read-only when the owner may not write, reparse point for symbolic
// links. System is never set.
namespace FileAttributes {

enum Bit : int
{
    ReadOnly = 1,
    Hidden = 2,
    System = 4,
    Directory = 16,
    Archive = 32,
    ReparsePoint = 1024,
};

// True when the last name of path (a trailing separator is allowed) counts as hidden:
// it starts with "." and is not "." or "..". Reads nothing from the disk.
bool isHidden(const QString& path);

// The attribute value of the file or folder at path (a trailing separator is allowed).
// Throws Failure 76 when the path does not exist, 70 when the system refuses.
int of(const QString& path);

// True when path is the file system's root folder.
bool isRootFolder(const QString& path);

// True when path names an existing regular file, links followed. Failures give false.
bool isRegularFile(const QString& path);

} // namespace FileAttributes

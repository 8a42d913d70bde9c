#pragma once

#include <QString>

// General file and path routines shared by every part of the program.
namespace Main {

// The platform's path separator as text ("/" here, "\" on Windows).
QString separator();

// True when the last-modification time of the file or folder at path can be read.
// Never fails and never shows anything.
bool FileIsPresent(const QString& path);

// True when path names an existing folder (links followed). Failures give false.
bool IsFolder(const QString& path);

// Collapses doubled separators (a run of three becomes two). A leading run of
// separators becomes exactly two on Windows, which keeps share paths intact, and one
// on POSIX, where it only means the root. Pure.
QString NormalizeBackslashes(const QString& path);

// The text after the last separator, or all of path when it holds none.
QString FileNamePart(const QString& path);

// Deletes one file, read-only or not. Failures are thrown as Failure.
void ForceDeleteFile(const QString& path);

// Lets pending events run, then deletes one file; never fails, never reports.
void DeleteFileQuietly(const QString& path);

} // namespace Main

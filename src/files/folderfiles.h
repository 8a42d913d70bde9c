#pragma once

#include <optional>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

class LeftOutNames;

// The bare names of the files in one folder that match a wildcard pattern and open as
// existing files, in the order the system lists them; empty when none qualifies.
// Hidden files are included, folders never. A folder that cannot be listed has no
// names; a failure while reading it is thrown. Matching files whose names are not
// text are left out, and counted in leftOut when one is given.
QStringList ListFolderFiles(const QString& folder, const QString& pattern,
                            LeftOutNames* leftOut = nullptr);

// True for an existing regular file (links followed); false for folders, devices,
// sockets, pipes and missing paths.
bool FileIsOpenable(const QString& path);

// True when a file or folder name must be skipped: it holds a control character, or
// the system's bytes for it do not survive the trip to text and back.
bool HasUnsafeChars(QByteArrayView systemName);

// The name as text, or nothing when its bytes cannot come back from that text.
std::optional<QString> NameText(QByteArrayView systemName);

// Wildcard match as the file list expects it: "*" any run, "?" any one character,
// letters compared without case; "*.*" matches every name, with or without a dot.
bool MatchesPattern(QStringView name, QStringView pattern);

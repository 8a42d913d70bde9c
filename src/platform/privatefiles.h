#pragma once

#include <QString>

// Files and folders that hold the user's files or texts are made readable by the
// owner alone: folders 0700, files 0600. Folders that exist already keep their rights.
namespace PrivateFiles {

// Makes the folder and every missing folder above it, each new one for the owner
// alone. 0 when the folder is there, else the system's error number (errno) of the
// step that failed, so a refusal reads as one.
int makeFolder(const QString& path);

// Makes an existing file readable and writable by the owner alone; false when it
// cannot be changed.
bool restrictFile(const QString& path);

// The system's words for an error number.
QString reason(int error);

} // namespace PrivateFiles

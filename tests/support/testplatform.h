#pragma once

#include <QString>

// What the tests make that not every system has.
namespace TestPlatform {

// Makes a named pipe at path; false where the file system has none.
bool makeFifo(const QString& path);
// True where devices such as /dev/zero appear as files.
bool hasDeviceFiles();
// True where files carry the owner's, the group's and others' rights (0600).
bool hasOwnerModes();

} // namespace TestPlatform

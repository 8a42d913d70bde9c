#pragma once

#include <QString>

// A second name for a file's data that copies no bytes where the file system allows.
namespace SharedCopy {

enum class Kind
{
    HardLink, // the same file under a second name
    Reflink,  // a new file sharing the data blocks (FICLONE)
    Bytes     // a full copy, where neither is possible (another file system)
};

// Makes a new file at target (which must not exist) holding what source holds. On
// failure nothing is left at target; throws Failure with the system's reason.
Kind make(const QString& source, const QString& target);

} // namespace SharedCopy

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct stat;

namespace ziptool {

// What the archive records about a file or folder besides its name and data.
struct FileFacts
{
    uint64_t size = 0;
    int64_t modified = 0; // seconds since 1970
    uint32_t mode = 0;    // type and permission bits as the system gives them

    static FileFacts of(const struct stat& status);
};

// One entry of the archive to be: where it comes from and the name it gets.
struct PlannedEntry
{
    std::string name; // inside the archive; a folder's ends with "/"
    std::filesystem::path source;
    bool isFolder = false;
    FileFacts facts; // a file's are read again when it is opened
};

// The entries for the arguments, in argument order: each file under its own name, each
// folder with its whole tree (sorted by name) under the folder's name. Links are followed;
// a link back to a folder that encloses it is kept as an empty folder. Throws ZipFailure
// (ReadFailed) for a name that is missing, cannot be listed or is neither a file nor a folder.
std::vector<PlannedEntry> planEntries(const std::vector<std::filesystem::path>& arguments);

} // namespace ziptool

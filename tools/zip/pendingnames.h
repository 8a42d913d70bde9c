#pragma once

#include "zipfailure.h"

#include <cstdint>
#include <filesystem>
#include <string>

// How the temporary files of archives being written are named, on every system.
namespace ziptool::pendingnames {

inline constexpr const char* Suffix = ".part";

// The folder the archive goes to ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& archive);

// The temporary file of this process's serial-th archive beside archive:
// ".ARCHIVE.<process id>.part", or ".ARCHIVE.<process id>-<serial>.part" past the first.
std::filesystem::path temporaryFor(const std::filesystem::path& archive, uint64_t processId,
                                   unsigned serial);

// The process id in a name of temporaryFor's form for archive (UTF-8), or 0 when the name
// is not of that form.
uint64_t ownerOf(const std::filesystem::path& archive, const std::string& name);

// cannot create "ARCHIVE": REASON
ZipFailure createFailure(const std::filesystem::path& archive, const std::string& reason);

} // namespace ziptool::pendingnames

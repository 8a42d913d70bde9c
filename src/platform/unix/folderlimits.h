#pragma once

#include <climits>

// The system's limits on paths and names, in bytes of its encoding, terminator included.
namespace FolderLimits {
inline constexpr int PathBytes = PATH_MAX;
inline constexpr int NameBytes = NAME_MAX;
} // namespace FolderLimits

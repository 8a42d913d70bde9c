#pragma once

// The system's limits on paths and names, in UTF-8 bytes: the wide calls take paths of
// 32,767 characters ("\\?\" form) and names of 255, each up to three bytes in UTF-8.
namespace FolderLimits {
inline constexpr int PathBytes = 32767 * 3;
inline constexpr int NameBytes = 255 * 3;
} // namespace FolderLimits

#pragma once

#include <filesystem>
#include <string>

namespace ziptool {

// The archiver keeps every name as UTF-8 text; these convert at the edge to the system's
// path type (bytes as they are on Linux, UTF-16 on Windows).
inline std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace ziptool

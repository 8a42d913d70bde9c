#pragma once

#include <filesystem>
#include <string>
#include <windows.h>

// Helpers shared by the archiver's Windows files.
namespace ziptool::windows {

// The path for the wide file calls: absolute, with "\\?\" (or "\\?\UNC\" for a
// "\\server\share" path) in front so that paths past 260 characters work.
std::wstring extendedPath(const std::filesystem::path& path);

std::wstring wideOf(const std::string& utf8);
// Empty when the text is not valid UTF-16 (a lone surrogate).
std::string utf8OfWide(const std::wstring& wide, bool& valid);

// The system's text for an error code, with a plain word for files others hold open.
std::string errorText(DWORD error);

// Seconds since 1970 for a file time.
int64_t unixSeconds(const FILETIME& time);

} // namespace ziptool::windows

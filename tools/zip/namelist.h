#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ziptool {

// Reads file names separated by NUL bytes from the file source, or from standard input when
// source is "-", and appends them to names in the order given. The last name may lack its
// NUL; a stream with no bytes holds no names. Throws ZipFailure: ReadFailed when the list
// cannot be read, BadArguments for an empty name (two NULs in a row, or a NUL first).
void appendNameList(const std::string& source, std::vector<std::filesystem::path>& names);

} // namespace ziptool

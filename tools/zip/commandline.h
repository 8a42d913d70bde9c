#pragma once

#include "zipfailure.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ziptool {

// What the command line asks for: `zip [OPTION]... ARCHIVE FILE...`.
struct CommandLine
{
    enum class Action
    {
        Archive,
        Help,
        Version
    };
    Action action = Action::Archive;
    std::filesystem::path archive;
    std::vector<std::filesystem::path> inputs;
    // --files0-from: a file of NUL-separated names to add after the inputs; "-" for
    // standard input.
    std::optional<std::string> nameList;
    // --max-size: the largest archive, in bytes, a part may be.
    std::optional<uint64_t> maxSize;
};

// Reads the arguments after the program name. `--` ends the options; any other argument
// before it that starts with "-" must be a known option. Throws ZipFailure with
// BadArguments, or NothingToDo when no file is named and no name list is given.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The failure for a run with no file to pack.
ZipFailure nothingToDo(const std::filesystem::path& archive);

std::string usageText();
std::string versionText();

} // namespace ziptool

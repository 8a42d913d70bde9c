#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ziptool {

// What the command line asks for: `zip [OPTION] ARCHIVE FILE...`.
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
};

// Reads the arguments after the program name. `--` ends the options; any other argument
// before it that starts with "-" must be a known option. Throws ZipFailure with
// BadArguments, or NothingToDo when no file is named.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
std::string versionText();

} // namespace ziptool

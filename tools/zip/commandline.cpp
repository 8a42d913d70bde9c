#include "commandline.h"

#include "zipfailure.h"

#include <libdeflate.h>

namespace ziptool {

namespace {

ZipFailure badArguments(const std::string& why)
{
    return ZipFailure(ExitCode::BadArguments, why + " (try \"zip --help\")");
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (optionsEnded || argument.empty() || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            line.action = CommandLine::Action::Help;
        } else if (argument == "-v" || argument == "--version") {
            line.action = CommandLine::Action::Version;
        } else {
            throw badArguments("unknown option " + ziptool::quoted(argument));
        }
    }
    if (line.action != CommandLine::Action::Archive)
        return line;
    if (operands.empty())
        throw badArguments("no archive was named");
    if (operands.front().empty())
        throw badArguments("the archive name is empty");
    line.archive = operands.front();
    line.inputs.assign(operands.begin() + 1, operands.end());
    if (line.inputs.empty())
        throw ZipFailure(ExitCode::NothingToDo,
                         "nothing to do: no files were named for " + ziptool::quoted(line.archive));
    return line;
}

std::string usageText()
{
    return "Usage: zip ARCHIVE FILE...\n"
           "Packs every FILE into a new archive ARCHIVE; a folder is packed with everything\n"
           "in it. An archive of that name is replaced only once the new one is complete.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n"
           "  --             end of options: later names may start with \"-\"\n";
}

std::string versionText()
{
    return std::string("zip (Parcelwick) ") + PARCELWICK_VERSION + ", deflate by libdeflate " +
           LIBDEFLATE_VERSION_STRING + "\n";
}

} // namespace ziptool

/*
 * Turns the argument list into a CommandLine. Options are recognised anywhere until "--" and
 * everything else is an operand; the first operand names the archive and the rest are inputs.
 * Every rejection is a ZipFailure with the bad-arguments exit code and a pointer to the help. An
 * archive with neither inputs nor a name list is the separate nothing-to-do failure. Help and
 * version requests skip the operand checks, and the texts printed for them are built here too.
 */
#include "commandline.h"

#include "pathtext.h"
#include "zipfailure.h"

#include <charconv>
#include <libdeflate.h>
#include <optional>

namespace ziptool {

namespace {

ZipFailure badArguments(const std::string& why)
{
    // Every message ends with the same hint to run zip --help.
    return ZipFailure(ExitCode::BadArguments, why + " (try \"zip --help\")");
}

// The value of an option given as "--name=VALUE" or "--name VALUE"; advances at past a
// separate value. Empty when argument is not that option.
std::optional<std::string> optionValue(const std::string& name,
                                       const std::vector<std::string>& arguments, size_t& at)
{
    const std::string& argument = arguments[at];
    // This is only a prefix match. "--max-sizes" passes it, returns empty below for lacking "=",
    // and ends as an unknown option.
    if (argument.compare(0, name.size(), name) != 0)
        return std::nullopt;
    if (argument.size() == name.size()) {
        // A bare option as the last argument has no value to take.
        if (at + 1 == arguments.size())
            throw badArguments("option " + name + " needs a value");
        return arguments[++at];
    }
    if (argument[name.size()] != '=')
        return std::nullopt;
    // "--max-size=" gives an empty value, which byteCount() rejects.
    return argument.substr(name.size() + 1);
}

uint64_t byteCount(const std::string& value)
{
    uint64_t bytes = 0;
    // from_chars takes no sign or spaces. With the checks below, "", "0", "10k" (it stops at k)
    // and anything past 64 bits all fail, while "1000" gives 1000.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || bytes == 0)
        throw badArguments("--max-size needs a whole number of bytes above 0, not " +
                           quotedText(value));
    return bytes;
}

} // namespace

ZipFailure nothingToDo(const std::filesystem::path& archive)
{
    return ZipFailure(ExitCode::NothingToDo,
                      "nothing to do: no files were named for " + ziptool::quoted(archive));
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // An empty argument is an operand. "-" alone is not, and it fails as an unknown option
        // unless it comes after "--".
        if (optionsEnded || argument.empty() || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            // Parsing still runs to the end, so an unknown option fails even with --help. Of help
            // and version, the later one wins.
            line.action = CommandLine::Action::Help;
        } else if (argument == "-v" || argument == "--version") {
            line.action = CommandLine::Action::Version;
        } else if (auto list = optionValue("--files0-from", arguments, at)) {
            if (line.nameList || list->empty())
                throw badArguments("--files0-from needs one file name, or - for standard input");
            line.nameList = std::move(*list);
        } else if (auto size = optionValue("--max-size", arguments, at)) {
            line.maxSize = byteCount(*size);
        } else {
            throw badArguments("unknown option " + quotedText(argument));
        }
    }
    // Help and version need no archive, so the operands go unchecked.
    if (line.action != CommandLine::Action::Archive)
        return line;
    if (operands.empty())
        throw badArguments("no archive was named");
    if (operands.front().empty())
        throw badArguments("the archive name is empty");
    line.archive = pathOf(operands.front());
    // Inputs keep their command-line order, and an empty one becomes an empty path.
    for (auto operand = operands.begin() + 1; operand != operands.end(); ++operand)
        line.inputs.push_back(pathOf(*operand));
    // With --files0-from, inputs may still be empty at this point, since the names come from the
    // list.
    if (line.inputs.empty() && !line.nameList)
        throw nothingToDo(line.archive);
    return line;
}

std::string usageText()
{
    return "Usage: zip [OPTION]... ARCHIVE FILE...\n"
           "Packs every FILE into a new archive ARCHIVE; a folder is packed with everything\n"
           "in it. An archive of that name is replaced only once the new one is complete.\n"
           "Names that Windows cannot unpack are stored with \"_\" for the characters\n"
           "\\ \" | : ? * < >, control characters and trailing dots or spaces, and with \"_\"\n"
           "after a device name such as CON or LPT1 (\"CON.txt\" is stored as \"CON_.txt\").\n"
           "\n"
           "  --files0-from=F   also pack the files named in F, each name ended by a NUL\n"
           "                    byte (as find -print0 writes them), after any FILE; with F\n"
           "                    - the names are read from standard input\n"
           "  --max-size=BYTES  make no archive larger than BYTES: when everything does\n"
           "                    not fit into ARCHIVE, write complete, independent archives\n"
           "                    \"NAME (part 1 of N).EXT\", ... beside it instead, whole files\n"
           "                    in the given order, as few as fit (a file too large for any\n"
           "                    part gets a part of its own, larger than BYTES); names are\n"
           "                    the same as in one archive, so unpacking every part into one\n"
           "                    folder gives what one archive would. Either every part is\n"
           "                    written or none; parts replace an older ARCHIVE. Prints\n"
           "                    the path of each archive written, one per line\n"
           "  -h, --help        show this help and exit\n"
           "  -v, --version     show the version and exit\n"
           "  --                end of options: later names may start with \"-\"\n"
           "\n"
           "Exit codes: 0 done, 12 nothing to do, 14 or 15 the archive could not be written\n"
           "or created, 16 bad arguments, 18 a file could not be read.\n";
}

std::string versionText()
{
    // Combines the program's version macro with the libdeflate version it was compiled against.
    return std::string("zip (Parcelwick) ") + PARCELWICK_VERSION + ", deflate by libdeflate " +
           LIBDEFLATE_VERSION_STRING + "\n";
}

} // namespace ziptool

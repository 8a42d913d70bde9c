/*
 * Splits a NUL-separated byte stream into paths, reading it in fixed-size chunks. A name may
 * straddle two reads, so it is built up across chunks and finished at each NUL or at the end of
 * the stream.
 */
#include "namelist.h"

#include "pathtext.h"
#include "systemfiles.h"
#include "zipfailure.h"

#include <string_view>

namespace ziptool {

namespace {

constexpr size_t ReadSize = 1 << 16;

// The list's name in messages.
std::string describe(const std::string& source)
{
    return source == "-" ? std::string("standard input") : quotedText(source);
}

} // namespace

void appendNameList(const std::string& source, std::vector<std::filesystem::path>& names)
{
    systemfiles::ByteInput input(source);
    std::string name;
    char buffer[ReadSize];
    size_t count = 0;
    const auto finishName = [&] {
        // count is the 1-based position of the name being finished, empty ones included: for
        // "a\0\0b" the second name is empty and is reported as name 2.
        ++count;
        if (name.empty())
            throw ZipFailure(ExitCode::BadArguments, "file name " + std::to_string(count) + " in " +
                                                         describe(source) + " is empty");
        names.push_back(pathOf(name));
        name.clear();
    };
    for (;;) {
        const long got = input.read(buffer, sizeof buffer);
        if (got < 0)
            throw ZipFailure(ExitCode::ReadFailed, "cannot read the file names from " +
                                                       describe(source) + ": " +
                                                       systemfiles::lastErrorText());
        if (got == 0)
            break;
        for (const char c : std::string_view(buffer, static_cast<size_t>(got))) {
            if (c == '\0')
                finishName();
            else
                name += c;
        }
    }
    // A trailing NUL leaves name empty, so no extra name is finished here.
    if (!name.empty())
        finishName();
}

} // namespace ziptool

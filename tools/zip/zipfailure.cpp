#include "zipfailure.h"

#include <cstdio>
#include <cstring>

namespace ziptool {

std::string quoted(const std::filesystem::path& path)
{
    std::string out = "\"";
    for (const unsigned char c : path.native()) {
        if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

ZipFailure readFailure(const std::filesystem::path& path, int errorNumber)
{
    return readFailure(path, std::strerror(errorNumber));
}

ZipFailure readFailure(const std::filesystem::path& path, const std::string& reason)
{
    return ZipFailure(ExitCode::ReadFailed, "cannot read " + quoted(path) + ": " + reason);
}

ZipFailure writeFailure(const std::filesystem::path& archive, int errorNumber)
{
    return ZipFailure(ExitCode::WriteFailed,
                      "cannot write " + quoted(archive) + ": " + std::strerror(errorNumber));
}

} // namespace ziptool

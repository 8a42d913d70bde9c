/*
 * Builds the one-line messages that ZipFailure carries. Paths and names are quoted with control
 * bytes escaped, then prefixed with "cannot read" or "cannot write" and given the matching exit
 * code; the errno overloads take their reason from strerror.
 */
#include "zipfailure.h"

#include "pathtext.h"

#include <cstdio>
#include <cstring>

namespace ziptool {

std::string quoted(const std::filesystem::path& path)
{
    return quotedText(utf8Of(path));
}

std::string quotedText(const std::string& text)
{
    std::string out = "\"";
    // Bytes from 0x80 up pass through unchanged, so UTF-8 names stay readable; "a", tab, "b",
    // newline gives "a\x09b\n" inside the quotes.
    for (const unsigned char c : text) {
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
    return writeFailure(archive, std::strerror(errorNumber));
}

ZipFailure writeFailure(const std::filesystem::path& archive, const std::string& reason)
{
    return ZipFailure(ExitCode::WriteFailed, "cannot write " + quoted(archive) + ": " + reason);
}

} // namespace ziptool

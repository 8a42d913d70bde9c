/*
 * Builds and parses the names of the temporary files written beside an archive: a dot, the
 * archive's file name cut to whole UTF-8 characters within 200 bytes, a dot, the process id with
 * an optional serial, and Suffix. temporaryFor and ownerOf both go through prefixFor, so every
 * name one builds the other accepts.
 */
#include "pendingnames.h"

#include "pathtext.h"

#include <cstring>

namespace ziptool::pendingnames {

namespace fs = std::filesystem;

namespace {

// ".ARCHIVE." with the archive's name shortened so that the whole name stays within limits.
std::string prefixFor(const fs::path& archive)
{
    std::string name = utf8Of(archive.filename());
    size_t length = std::min<size_t>(name.size(), 200);
    // Steps back over UTF-8 continuation bytes (10xxxxxx): with a 210-byte name whose byte 200
    // continues a character, the cut moves to that character's first byte.
    while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length; // never half a character: Windows names must stay whole UTF-8
    return "." + name.substr(0, length) + ".";
}

bool isNumber(const std::string& text)
{
    // At most nine digits, so std::stoull in ownerOf cannot overflow.
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

fs::path folderOf(const fs::path& archive)
{
    return archive.has_parent_path() ? archive.parent_path() : fs::path(".");
}

fs::path temporaryFor(const fs::path& archive, uint64_t processId, unsigned serial)
{
    const std::string owner =
        std::to_string(processId) + (serial == 0 ? "" : "-" + std::to_string(serial));
    return folderOf(archive) / pathOf(prefixFor(archive) + owner + Suffix);
}

uint64_t ownerOf(const fs::path& archive, const std::string& name)
{
    const std::string prefix = prefixFor(archive);
    const size_t suffixLength = std::strlen(Suffix);
    if (name.size() <= prefix.size() + suffixLength || name.compare(0, prefix.size(), prefix) ||
        name.compare(name.size() - suffixLength, suffixLength, Suffix))
        return 0;
    // For archive a.zip, .a.zip.1234-2.part gives 1234 and .a.zip.x.part gives 0.
    const std::string text = name.substr(prefix.size(), name.size() - prefix.size() - suffixLength);
    const size_t dash = text.find('-');
    const std::string pid = text.substr(0, dash);
    const std::string serial = dash == std::string::npos ? "0" : text.substr(dash + 1);
    return isNumber(pid) && isNumber(serial) ? std::stoull(pid) : 0;
}

ZipFailure createFailure(const fs::path& archive, const std::string& reason)
{
    return ZipFailure(ExitCode::CreateFailed, "cannot create " + quoted(archive) + ": " + reason);
}

} // namespace ziptool::pendingnames

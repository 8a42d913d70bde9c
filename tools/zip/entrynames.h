#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>

namespace ziptool {

// The name an argument is stored under: its last component; for ".", ".." or a path ending
// in "/", the last component of the folder it resolves to. Empty for the root folder.
std::string argumentName(const std::filesystem::path& argument);

// One file-name component as UTF-8 for the archive: bytes that are not UTF-8 are read as
// Latin-1, and a backslash becomes "_" so that no reader takes it for a folder separator.
std::string storedComponent(const std::string& component);

// Hands out entry names inside the archive, numbering a name that is taken already:
// "a.txt", "a (2).txt", "a (3).txt"; "docs", "docs (2)". Names that differ only in ASCII
// letter case count as taken too, since most desktops unpack them onto the same file.
class EntryNames
{
public:
    // parent is "" or a folder's entry name (ending in "/"). Returns the full entry name,
    // with a trailing "/" for a folder.
    std::string claim(const std::string& parent, const std::string& component, bool isFolder);

private:
    bool isTaken(const std::string& name) const;

    std::unordered_set<std::string> m_taken; // folded names without the trailing "/"
};

} // namespace ziptool

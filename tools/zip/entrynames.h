#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>

namespace ziptool {

// The name an argument is stored under: its last component; for ".", ".." or a path ending
// in "/", the last component of the folder it resolves to. Empty for the root folder.
std::string argumentName(const std::filesystem::path& argument);

// One file-name component as UTF-8 for the archive, such that Windows Explorer can unpack
// it: bytes that are not UTF-8 are read as Latin-1; a backslash (which readers would take
// for a folder separator), the characters " | : ? * < > and control characters become "_",
// and so do trailing dots and spaces; a device name such as CON, NUL, COM1 or LPT1 gets
// "_" after it, before any extension ("CON.txt" becomes "CON_.txt").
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

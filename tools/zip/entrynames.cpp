#include "entrynames.h"

#include "pathtext.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <system_error>

namespace ziptool {

namespace fs = std::filesystem;

namespace {

// Length of the well-formed UTF-8 sequence at text[at], or 0 when there is none.
size_t utf8SequenceLength(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

std::string folded(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string numbered(const std::string& component, bool isFolder, int number)
{
    const std::string mark = " (" + std::to_string(number) + ")";
    const size_t dot = component.rfind('.');
    if (isFolder || dot == std::string::npos || dot == 0)
        return component + mark;
    return component.substr(0, dot) + mark + component.substr(dot);
}

// Characters that Windows does not allow in a file name; a backslash would also split it.
bool forbiddenOnWindows(unsigned char c)
{
    return c < 0x20 || c == 0x7f || std::strchr("\\\"|:?*<>", c) != nullptr;
}

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9 (also with the superscript digits Windows counts),
// in any letter case: Windows opens the device instead of a file of that name, whatever
// extension follows. Returns the length of the device name at the start of component,
// with any spaces after it, or 0.
size_t deviceNameLength(const std::string& component)
{
    const size_t stemEnd = std::min(component.find('.'), component.size());
    size_t end = stemEnd;
    while (end > 0 && component[end - 1] == ' ')
        --end;
    const std::string stem = folded(component.substr(0, end));
    static const std::set<std::string> devices = [] {
        std::set<std::string> names{"con", "prn", "aux", "nul"};
        for (const char* port : {"com", "lpt"})
            for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xc2\xb9",
                                      "\xc2\xb2", "\xc2\xb3"})
                names.insert(std::string(port) + digit);
        return names;
    }();
    return devices.count(stem) != 0 ? stemEnd : 0;
}

// Makes a component that Windows Explorer can unpack: forbidden characters and trailing
// dots and spaces (which Windows drops) become "_", and a device name gets "_" after it,
// before the extension ("CON.txt" becomes "CON_.txt").
void windowsSafe(std::string& component)
{
    for (char& c : component)
        if (forbiddenOnWindows(static_cast<unsigned char>(c)))
            c = '_';
    for (auto c = component.rbegin(); c != component.rend() && (*c == '.' || *c == ' '); ++c)
        *c = '_';
    if (const size_t end = deviceNameLength(component))
        component.insert(end, "_");
}

} // namespace

std::string argumentName(const fs::path& argument)
{
    fs::path trimmed = argument;
    while (!trimmed.has_filename() && trimmed.has_relative_path())
        trimmed = trimmed.parent_path();
    const std::string last = utf8Of(trimmed.filename());
    if (!last.empty() && last != "." && last != "..")
        return last;
    std::error_code error;
    fs::path resolved = fs::canonical(trimmed, error);
    if (error)
        resolved = fs::absolute(trimmed, error).lexically_normal();
    while (!resolved.has_filename() && resolved.has_relative_path())
        resolved = resolved.parent_path();
    return utf8Of(resolved.filename());
}

std::string storedComponent(const std::string& component)
{
    std::string out;
    out.reserve(component.size());
    for (size_t at = 0; at < component.size();) {
        if (const size_t length = utf8SequenceLength(component, at)) {
            out.append(component, at, length);
            at += length;
            continue;
        }
        const auto latin1 = static_cast<unsigned char>(component[at++]);
        out += static_cast<char>(0xC0 | (latin1 >> 6));
        out += static_cast<char>(0x80 | (latin1 & 0x3F));
    }
    windowsSafe(out);
    return out;
}

bool EntryNames::isTaken(const std::string& name) const
{
    return m_taken.count(folded(name)) != 0;
}

std::string EntryNames::claim(const std::string& parent, const std::string& component,
                              bool isFolder)
{
    std::string name = parent + component;
    for (int number = 2; isTaken(name); ++number)
        name = parent + numbered(component, isFolder, number);
    m_taken.insert(folded(name));
    return isFolder ? name + "/" : name;
}

} // namespace ziptool

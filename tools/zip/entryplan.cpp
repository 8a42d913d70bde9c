/*
 * Turns the arguments into the ordered list of archive entries by walking each one depth first. A
 * file gives one entry; a folder gives its own entry and then its sorted children, each recursing
 * through add with the folder's claimed name as parent. All names are claimed through one
 * EntryNames shared by every argument, and m_enclosing is the stack of folders being walked.
 */
#include "entryplan.h"

#include "entrynames.h"
#include "pathtext.h"
#include "systemfiles.h"
#include "zipfailure.h"

#include <algorithm>
#include <utility>

namespace ziptool {

namespace fs = std::filesystem;

namespace {

using systemfiles::NodeStatus;

std::vector<std::string> sortedChildren(const fs::path& folder)
{
    std::vector<std::string> names = systemfiles::childNames(folder);
    // Byte-wise order of the UTF-8 names, so a folder's children come out in the same order on
    // every system; for example "B" sorts before "a".
    std::sort(names.begin(), names.end());
    return names;
}

class Planner
{
public:
    void addArgument(const fs::path& argument)
    {
        add(argument, "", storedComponent(argumentName(argument)), systemfiles::statusOf(argument));
    }

    // Moves the entries out, so a planner is taken from once, after every argument is added.
    std::vector<PlannedEntry> take() { return std::move(m_entries); }

private:
    void add(const fs::path& source, const std::string& parent, const std::string& component,
             const NodeStatus& status)
    {
        if (status.kind == NodeStatus::Kind::File) {
            m_entries.push_back(
                {m_names.claim(parent, component, false), source, false, status.facts});
        } else if (status.kind == NodeStatus::Kind::Folder) {
            addFolder(source, parent, component, status);
        } else {
            throw readFailure(source, "it is neither a regular file nor a folder");
        }
    }

    void addFolder(const fs::path& source, const std::string& parent, const std::string& component,
                   const NodeStatus& status)
    {
        // The root folder has no name of its own: its children go to the top level.
        std::string name;
        if (!component.empty()) {
            name = m_names.claim(parent, component, true);
            m_entries.push_back({name, source, true, status.facts});
        }
        const auto& identity = status.identity;
        // Only the open path of folders is checked, not every folder seen. The folder's entry is
        // already recorded above, so a link back to an enclosing folder ends up as an empty
        // folder, while one folder reached by two side-by-side links is walked twice.
        if (std::find(m_enclosing.begin(), m_enclosing.end(), identity) != m_enclosing.end())
            return;
        m_enclosing.push_back(identity);
        for (const std::string& child : sortedChildren(source)) {
            const fs::path childPath = source / pathOf(child);
            add(childPath, name, storedComponent(child), systemfiles::statusOf(childPath));
        }
        m_enclosing.pop_back();
    }

    EntryNames m_names;
    std::vector<PlannedEntry> m_entries;
    std::vector<std::pair<uint64_t, uint64_t>> m_enclosing; // folders being walked, outermost first
};

} // namespace

std::vector<PlannedEntry> planEntries(const std::vector<fs::path>& arguments)
{
    Planner planner;
    for (const fs::path& argument : arguments)
        planner.addArgument(argument);
    return planner.take();
}

} // namespace ziptool

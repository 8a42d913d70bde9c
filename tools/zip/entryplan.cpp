#include "entryplan.h"

#include "entrynames.h"
#include "zipfailure.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <utility>

namespace ziptool {

namespace fs = std::filesystem;

FileFacts FileFacts::of(const struct stat& status)
{
    return {static_cast<uint64_t>(status.st_size), static_cast<int64_t>(status.st_mtime),
            static_cast<uint32_t>(status.st_mode)};
}

namespace {

struct stat statusOf(const fs::path& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        throw readFailure(path, errno);
    return status;
}

std::vector<std::string> sortedChildren(const fs::path& folder)
{
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing)
        throw readFailure(folder, errno);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* child = ::readdir(listing.get())) {
        const std::string name = child->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        throw readFailure(folder, errno);
    std::sort(names.begin(), names.end());
    return names;
}

class Planner
{
public:
    void addArgument(const fs::path& argument)
    {
        add(argument, "", storedComponent(argumentName(argument)), statusOf(argument));
    }

    std::vector<PlannedEntry> take() { return std::move(m_entries); }

private:
    void add(const fs::path& source, const std::string& parent, const std::string& component,
             const struct stat& status)
    {
        if (S_ISREG(status.st_mode)) {
            m_entries.push_back(
                {m_names.claim(parent, component, false), source, false, FileFacts::of(status)});
        } else if (S_ISDIR(status.st_mode)) {
            addFolder(source, parent, component, status);
        } else {
            throw readFailure(source, "it is neither a regular file nor a folder");
        }
    }

    void addFolder(const fs::path& source, const std::string& parent, const std::string& component,
                   const struct stat& status)
    {
        // The root folder has no name of its own: its children go to the top level.
        std::string name;
        if (!component.empty()) {
            name = m_names.claim(parent, component, true);
            m_entries.push_back({name, source, true, FileFacts::of(status)});
        }
        const std::pair identity{status.st_dev, status.st_ino};
        if (std::find(m_enclosing.begin(), m_enclosing.end(), identity) != m_enclosing.end())
            return;
        m_enclosing.push_back(identity);
        for (const std::string& child : sortedChildren(source)) {
            const fs::path childPath = source / child;
            add(childPath, name, storedComponent(child), statusOf(childPath));
        }
        m_enclosing.pop_back();
    }

    EntryNames m_names;
    std::vector<PlannedEntry> m_entries;
    std::vector<std::pair<dev_t, ino_t>> m_enclosing; // folders being walked, outermost first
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

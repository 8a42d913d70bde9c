#pragma once

#include "eventyield.h"
#include "folderentries.h"

#include <QStringList>
#include <set>

class Dialogs;
class LeftOutNames;

// Extends a list of folders (each ending in a separator) by all their subfolders,
// level by level: the folders one level down, grouped by parent in the parents'
// order, then the next level, and so on. Within one parent the system's listing
// order holds. Skipped: hidden system folders (attribute value 22 or 1046) unless
// they are the root, names with unsafe characters, paths and names beyond the
// platform's limits, and what is not (or no longer) a folder. A folder that refuses
// its listing, or that this walk has already walked (a link back to an ancestor, a
// second link to one folder), is removed from the list being walked. Unexpected
// failures show the error box. The window's events are processed as the walk goes,
// at most every few milliseconds. Folders skipped for their names are counted in
// leftOut when one is given.
void GetSubDirectories2016(QStringList& folders, bool recurse, Dialogs& dialogs,
                           LeftOutNames* leftOut = nullptr);

// One walk: the folders entered so far and the window's event turns.
class FolderWalk
{
public:
    explicit FolderWalk(Dialogs& dialogs, LeftOutNames* leftOut = nullptr)
        : m_dialogs(dialogs), m_leftOut(leftOut)
    {
    }

    void getSubDirectories(QStringList& folders, bool recurse);

private:
    enum class Reading
    {
        Done,
        AlreadyWalked
    };

    bool isHiddenSystemFolder(const QString& folder) const;
    Reading readSubfolders(FolderEntries& entries, const QString& folder, QStringList& into);

    Dialogs& m_dialogs;
    LeftOutNames* m_leftOut;
    EventYield m_yield;
    std::set<FolderIdentity> m_entered;
};

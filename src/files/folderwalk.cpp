#include "folderwalk.h"

#include "failure.h"
#include "fileattributes.h"
#include "fileroutines.h"
#include "folderfiles.h"
#include "leftoutnames.h"
#include "procedure.h"

#include <optional>
#include <QFile>
#include <QStringBuilder>

namespace {
const QString Location =
    QStringLiteral("in OrvennaTitle2021/08/31.AddFolder.GetSubDirectories2016 ");

// Hidden + system folders, and such folders that are links.
constexpr int HiddenSystemFolder =
    FileAttributes::Directory | FileAttributes::System | FileAttributes::Hidden;
constexpr int HiddenSystemFolderLink = HiddenSystemFolder | FileAttributes::ReparsePoint;

bool withinPathLimit(const QString& path)
{
    return FolderEntries::encodeName(path).size() < FolderEntries::MaxPathBytes;
}
} // namespace

void GetSubDirectories2016(QStringList& folders, bool recurse, Dialogs& dialogs,
                           LeftOutNames* leftOut)
{
    FolderWalk(dialogs, leftOut).getSubDirectories(folders, recurse);
}

// Hidden system folders (value 22, or 1046 as links) other than the root are not
// walked. Both values hold the hidden bit, so only hidden names are read further.
bool FolderWalk::isHiddenSystemFolder(const QString& folder) const
{
    if (!FileAttributes::isHidden(folder))
        return false;
    int attributes = 0;
    try {
        attributes = FileAttributes::of(folder);
    } catch (const Failure&) {
        return false; // reading its subfolders will meet the same failure
    }
    return (attributes == HiddenSystemFolder || attributes == HiddenSystemFolderLink) &&
           !FileAttributes::isRootFolder(folder);
}

FolderWalk::Reading FolderWalk::readSubfolders(FolderEntries& entries, const QString& folder,
                                               QStringList& into)
{
    if (!m_entered.insert(entries.identity()).second)
        return Reading::AlreadyWalked;
    const QString separator = Main::separator();
    while (entries.next()) {
        if (!entries.isFolder())
            continue;
        m_yield(); // each subfolder read
        const QByteArrayView name = entries.name();
        if (name.size() > FolderEntries::MaxNameBytes)
            continue;
        if (HasUnsafeChars(name)) {
            if (m_leftOut)
                m_leftOut->folder(folder, name);
            continue;
        }
        if (name == ".." || name == ".")
            continue;
        into << QString(folder % *NameText(name) % separator);
    }
    return Reading::Done;
}

void FolderWalk::getSubDirectories(QStringList& folders, bool recurse)
{
    Procedure p(m_dialogs, Location);
    QStringList newList;
    const QStringList walked = folders;
    for (const QString& folder : walked) {
        if (!withinPathLimit(folder))
            continue;
        m_yield(); // each folder examined
        try {
            // Opening it as a folder is the folder test: what does not open as one,
            // or no longer exists, is skipped and stays listed.
            std::optional<FolderEntries> entries;
            try {
                entries.emplace(folder);
            } catch (const Failure& failure) {
                if (failure.number() == Failure::PathNotFound)
                    continue;
                throw;
            }
            if (isHiddenSystemFolder(folder))
                continue;
            if (readSubfolders(*entries, folder, newList) == Reading::AlreadyWalked)
                folders.removeOne(folder);
        } catch (const Failure& failure) {
            if (failure.number() == Failure::PermissionDenied ||
                failure.number() == Failure::PathNotFound)
                folders.removeOne(folder);
        } catch (...) {
            // Any other failure ends the reading of this folder; it stays listed.
        }
    }

    if (recurse && !newList.isEmpty())
        p.run(150, [&] { getSubDirectories(newList, true); });

    for (const QString& folder : std::as_const(newList)) {
        m_yield(); // each folder examined again
        if (Main::IsFolder(folder) && !isHiddenSystemFolder(folder))
            p.run(160, [&] { folders << folder; });
    }
}

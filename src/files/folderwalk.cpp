#include "folderwalk.h"

#include "failure.h"
#include "fileattributes.h"
#include "fileroutines.h"
#include "folderfiles.h"
#include "procedure.h"

#include <QFile>

namespace {
const QString Location =
    QStringLiteral("in OrvennaTitle2021/08/31.AddFolder.GetSubDirectories2016 ");

bool withinPathLimit(const QString& path)
{
    return QFile::encodeName(path).size() < FolderEntries::MaxPathBytes;
}
} // namespace

void GetSubDirectories2016(QStringList& folders, bool recurse, Dialogs& dialogs)
{
    FolderWalk(dialogs).getSubDirectories(folders, recurse);
}

// Hidden system folders (and such folders that are links) are left alone, except
// the root. Throws when the folder cannot be examined.
bool FolderWalk::isWalkable(const QString& folder) const
{
    if (FileAttributes::isRootFolder(folder))
        return true;
    const int attributes = FileAttributes::of(folder);
    return attributes != 22 && attributes != 1046;
}

// Steps 108 to 116 for one folder: true when its subfolders are to be read. Before
// the first reading in this call a failure shows the box and the next step runs;
// afterwards it is thrown and handled like a failed reading.
bool FolderWalk::examine(Procedure& p, bool readingBegan, const QString& folder)
{
    const auto check = [&](int line, auto condition) {
        return readingBegan ? bool(condition()) : p.test(line, condition);
    };
    if (!check(108, [&] { return Main::IsFolder(folder); }))
        return false;
    if (!check(110, [&] { return withinPathLimit(folder); }))
        return false;
    m_yield(); // 114
    return check(116, [&] { return isWalkable(folder); });
}

FolderWalk::Reading FolderWalk::readSubfolders(const QString& folder, QStringList& into)
{
    FolderEntries entries(folder);
    if (!m_entered.insert(entries.identity()).second)
        return Reading::AlreadyWalked;
    const QString separator = Main::separator();
    while (entries.next()) {
        if (!entries.isFolder())
            continue;
        m_yield(); // 120
        const QByteArrayView name = entries.name();
        if (name.size() > FolderEntries::MaxNameBytes || HasUnsafeChars(name))
            continue;
        if (name == ".." || name == ".")
            continue;
        into << folder + *NameText(name) + separator;
    }
    return Reading::Done;
}

void FolderWalk::getSubDirectories(QStringList& folders, bool recurse)
{
    Procedure p(m_dialogs, Location);
    QStringList newList;
    bool readingBegan = false;
    const QStringList walked = folders;
    for (const QString& folder : walked) {
        try {
            if (!examine(p, readingBegan, folder))
                continue;
            readingBegan = true;
            if (readSubfolders(folder, newList) == Reading::AlreadyWalked)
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
        if (!p.test(154, [&] { return Main::IsFolder(folder); }))
            continue;
        m_yield(); // 156
        if (p.test(158, [&] { return isWalkable(folder); }))
            p.run(160, [&] { folders << folder; });
    }
}

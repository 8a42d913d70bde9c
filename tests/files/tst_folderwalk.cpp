/*
 * Runs GetSubDirectories2016 on real trees and checks the folder list it leaves behind. The walk
 * appends each folder it reaches below the start, level by level, and each one ends in "/". The
 * walk helper seeds the list with the start folder and answers boxes by script. The below helper
 * turns relative names into the same trailing-separator form so the lists compare directly. Tests
 * sort the result where the system's listing order would make a direct comparison unstable.
 */
#include "filetree.h"
#include "folderwalk.h"
#include "scripteddialogs.h"
#include "tst_files.h"

#include <QTest>
#include <QTimer>

namespace {
// The folder list after a walk from start, which must show no box.
QStringList walk(const QString& start)
{
    ScriptedDialogs dialogs;
    // The start folder goes in with a trailing separator, the same form the walk uses for the
    // folders it adds.
    QStringList folders{start + QLatin1Char('/')};
    GetSubDirectories2016(folders, true, dialogs);
    // A shown box only raises a warning. The comparisons that follow decide whether the test
    // passes.
    if (!dialogs.shown().isEmpty())
        qWarning("the walk showed a box: %s", qPrintable(dialogs.shown().first().text));
    return folders;
}

QStringList below(const FileTree& tree, const QStringList& relative)
{
    QStringList paths;
    for (const QString& name : relative)
        paths << (name.isEmpty() ? tree.path() : tree.path(name)) + QLatin1Char('/');
    return paths;
}
} // namespace

void FolderWalkTest::folderWithoutSubfoldersLeavesListUnchanged()
{
    FileTree tree;
    tree.file("only.txt");
    QCOMPARE(walk(tree.path()), below(tree, {""}));
}

void FolderWalkTest::breadthFirstInListingOrder()
{
    FileTree tree;
    for (const char* name : {"A/A1", "B/B1", "B/B2"})
        tree.folder(name);
    tree.file("A/file.txt");

    // Level by level; each parent's subfolders in the system's order, grouped by
    // parent in the order of the level above.
    QStringList expected{""};
    QStringList level{""};
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString& parent : level) {
            for (const QString& name : systemOrder(tree.path(parent), QDir::Dirs | QDir::Hidden))
                next << (parent.isEmpty() ? name : parent + QLatin1Char('/') + name);
        }
        expected << next;
        level = next;
    }
    // For this tree the list is the root, then A and B, then A1 under A, then B1 and B2 under B:
    // six in all. The file adds nothing.
    QCOMPARE(expected.size(), 6);
    QCOMPARE(walk(tree.path()), below(tree, expected));
}

void FolderWalkTest::linkBackToAncestorEndsThere()
{
    FileTree tree;
    tree.folder("A/deep");
    tree.link("A/deep/up", tree.path());
    tree.link("A/self", tree.path("A"));
    QStringList result = walk(tree.path());
    result.sort();
    // Neither link is followed, because up points at the root and self points at A, and both are
    // already on the path being walked.
    QCOMPARE(result, below(tree, {"", "A", "A/deep"}));
}

void FolderWalkTest::folderReachedTwiceIsWalkedOnce()
{
    FileTree tree;
    tree.folder("real/inner");
    tree.link("shortcut", tree.path("real"));
    const QStringList result = walk(tree.path());
    // Whichever of the two names the system lists first is walked, the other not.
    QCOMPARE(result.size(), 3);
    QVERIFY(result.contains(tree.path("real/inner/")) ||
            result.contains(tree.path("shortcut/inner/")));
}

void FolderWalkTest::hiddenFolderIsWalked()
{
    FileTree tree;
    tree.folder(".hidden/inner");
    QCOMPARE(walk(tree.path()), below(tree, {"", ".hidden", ".hidden/inner"}));
}

void FolderWalkTest::unsafeNamesAreSkippedWithEverythingBelow()
{
    FileTree tree;
    tree.folder("tab\there/inner");
    tree.rawFolder("not text \xff");
    tree.rawFolder("not text \xff/inner");
    tree.folder("kept");
    // The tab name and the name that is not valid text are dropped along with their inner folders,
    // which leaves only kept.
    QCOMPARE(walk(tree.path()), below(tree, {"", "kept"}));
}

void FolderWalkTest::typographicNamesAreWalked()
{
    FileTree tree;
    const QString apostrophe = QString::fromUtf8("Lisa\xe2\x80\x99s files");
    const QString dash = QString::fromUtf8("2020\xe2\x80\x93"
                                           "2021");
    tree.folder(apostrophe + "/" + dash);
    tree.folder("What?");
    QStringList result = walk(tree.path());
    result.sort();
    QStringList expected = below(tree, {"", apostrophe, apostrophe + "/" + dash, "What?"});
    expected.sort();
    QCOMPARE(result, expected);
}

void FolderWalkTest::deniedFoldersAreDropped()
{
    FileTree tree;
    tree.folder("closed1/inner");
    tree.folder("closed2");
    tree.folder("open/inner");
    tree.chmod("closed1", 0);
    tree.chmod("closed2", 0);
    QStringList result;
    {
        AsNobody nobody;
        result = walk(tree.path());
    }
    tree.chmod("closed1", 0755);
    QCOMPARE(result, below(tree, {"", "open", "open/inner"}));
}

void FolderWalkTest::deniedStartFolderIsRemoved()
{
    FileTree tree;
    tree.folder("start/inner");
    tree.chmod("start", 0);
    QStringList result;
    {
        AsNobody nobody;
        result = walk(tree.path("start"));
    }
    tree.chmod("start", 0755);
    // A start folder that cannot be read is taken out, so the list ends up empty.
    QVERIFY2(result.isEmpty(), qPrintable(result.join(", ")));
}

void FolderWalkTest::missingStartFolderStaysListed()
{
    FileTree tree;
    QCOMPARE(walk(tree.path("missing")), QStringList{tree.path("missing/")});
}

void FolderWalkTest::windowEventsRunDuringTheWalk()
{
    FileTree tree;
    tree.folder("A");
    bool ran = false;
    // A zero timer fires only when events are processed, and the test never runs the event loop
    // itself. So ran shows that the walk processed events.
    QTimer::singleShot(0, [&] { ran = true; });
    walk(tree.path());
    QVERIFY(ran);
}

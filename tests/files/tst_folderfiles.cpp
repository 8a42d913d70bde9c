/*
 * Checks that ListFolderFiles returns the bare names of one folder's files that match a pattern,
 * in the system's listing order, and which kinds of entry FileIsOpenable accepts. Each test builds
 * its own FileTree and checks the results directly against it.
 */
#include "filetree.h"
#include "folderfiles.h"
#include "tst_files.h"

#include <QTest>

void FolderFilesTest::emptyFolderOrNoMatchGivesNoNames()
{
    FileTree tree;
    QVERIFY(ListFolderFiles(tree.path(), "*.*").isEmpty());
    tree.file("a.txt");
    // A file that exists but does not fit the pattern also gives an empty list.
    QVERIFY(ListFolderFiles(tree.path(), "*.doc").isEmpty());
}

void FolderFilesTest::manyFilesInListingOrder()
{
    FileTree tree;
    for (int i = 1; i <= 130; ++i)
        tree.file(QStringLiteral("file %1.txt").arg(i));
    const QStringList listed = systemOrder(tree.path(), QDir::Files);
    QCOMPARE(listed.size(), 130);
    QCOMPARE(ListFolderFiles(tree.path(), "*.*"), listed);
    // A trailing separator on the folder path must not change the result.
    QCOMPARE(ListFolderFiles(tree.path() + "/", "*.*"), listed);
}

void FolderFilesTest::starDotStarTakesEveryFileButNothingElse()
{
    FileTree tree;
    tree.file("plain.txt");
    tree.file(".hidden");
    tree.file("no-extension");
    tree.file("readonly.txt", 0444);
    tree.file("unreadable.txt", 0);
    tree.folder("folder.txt");
    tree.link("link.txt", tree.path("plain.txt"));
    tree.link("dangling.txt", tree.path("gone"));
    tree.link("folder-link", tree.path("folder.txt"));
    tree.fifo("pipe.txt");
    // The names taken are plain files, whatever their permissions or a leading dot, and a link
    // leading to one. The folder, the links to a folder or to nothing, and the pipe are left out,
    // even though several of them end in .txt.
    QStringList names = ListFolderFiles(tree.path(), "*.*");
    names.sort();
    QCOMPARE(names, QStringList({".hidden", "link.txt", "no-extension", "plain.txt", "readonly.txt",
                                 "unreadable.txt"}));
}

void FolderFilesTest::patternIgnoresCase()
{
    FileTree tree;
    tree.file("upper.TXT");
    tree.file("lower.txt");
    tree.file("other.doc");
    QStringList names = ListFolderFiles(tree.path(), "*.Txt");
    names.sort();
    QCOMPARE(names, QStringList({"lower.txt", "upper.TXT"}));
}

void FolderFilesTest::missingFolderGivesNoNames()
{
    FileTree tree;
    QVERIFY(ListFolderFiles(tree.path("missing"), "*.*").isEmpty());
}

void FolderFilesTest::fileIsOpenable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("openable");
    QTest::newRow("ordinary file") << "file.txt" << true;
    // Permissions do not count, so a file with mode 0 is still openable.
    QTest::newRow("file without permissions") << "closed.txt" << true;
    QTest::newRow("link to a file") << "link" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("missing") << "missing.txt" << false;
    QTest::newRow("link to nothing") << "dangling" << false;
    QTest::newRow("pipe") << "pipe" << false;
    QTest::newRow("wildcard") << "*.txt" << false;
    QTest::newRow("empty path") << "" << false;
}

void FolderFilesTest::fileIsOpenable()
{
    QFETCH(QString, name);
    QFETCH(bool, openable);
    FileTree tree;
    tree.file("file.txt");
    tree.file("closed.txt", 0);
    tree.link("link", tree.path("file.txt"));
    tree.folder("folder");
    tree.link("dangling", tree.path("missing.txt"));
    tree.fifo("pipe");
    // An empty row passes a null string instead of a path inside the tree, so it tests a truly
    // empty path.
    QCOMPARE(FileIsOpenable(name.isEmpty() ? QString() : tree.path(name)), openable);
}

/*
 * Tests the "Add All Files In Folder" handler, PushButton1_Click. It asks for an extension in an
 * input box and for a folder in a browser, then walks the folder and appends matching files. It
 * also stores both answers in settings. Window::addFolder queues exactly the boxes one click
 * should show and verifies that all of them were shown. The tests then check list order, the mouse
 * pointer, the stored settings and the report of left-out names.
 */
#include "filelisthandlers.h"
#include "filetree.h"
#include "form1.h"
#include "leftoutnames.h"
#include "listview.h"
#include "settings.h"
#include "testservices.h"
#include "tst_files.h"

#include <QTest>
#include <QTimer>

namespace {
const QString ExtensionPrompt =
    QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, "
                   "doc for all doc files, etc.)");

struct Window
{
    TestServices test;
    Form1 form;
    ListView& list = *form.listView1();

    // One click with the given answers; an empty folder answer cancels the browser.
    // With leftOut, the click ends with a message about names it left out.
    void addFolder(const QString& extension, const QString& folder = {}, bool leftOut = false)
    {
        // The prompt text is queued with the answer. An empty answer stands for cancelling the
        // input box.
        test.dialogs.expectInput(ExtensionPrompt, extension);
        if (leftOut)
            test.dialogs.expectMessage({});
        test.folderBrowser.answers << folder;
        PushButton1_Click(form, test.services());
        QVERIFY2(test.dialogs.allShown(), qPrintable(test.dialogs.pendingDescription()));
    }
    // "(unset)" tells a key never written from one written empty.
    QString setting(const QString& key) const { return test.settings->read(key, "(unset)"); }
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}
} // namespace

void AddFolderTest::cancelledExtensionStopsAndSavesNothing()
{
    Window w;
    w.addFolder("");
    // Cancelling the extension must stop before the folder browser is ever opened.
    QVERIFY(w.test.folderBrowser.prompts.isEmpty());
    QCOMPARE(w.setting(Settings::Extension), QStringLiteral("(unset)"));
    QCOMPARE(w.list.count(), 0);
}

void AddFolderTest::cancelledFolderKeepsTheExtension()
{
    Window w;
    w.addFolder("txt", "");
    QCOMPARE(w.test.folderBrowser.prompts, QStringList{"Please select folder:"});
    QCOMPARE(w.setting(Settings::Extension), QStringLiteral("txt"));
    QCOMPARE(w.setting(Settings::LastFolder), QStringLiteral("(unset)"));
    // The pointer is back to normal even though no walk took place.
    QCOMPARE(w.form.mousePointer(), int(Form1::Default));
}

void AddFolderTest::lastAnswersAreOffered()
{
    FileTree tree;
    Window w;
    w.addFolder("doc", tree.path());
    w.addFolder("txt", "");
    const auto& shown = w.test.dialogs.shown();
    // With nothing stored, the input box offers "*". The second click offers the last extension,
    // "doc". The browser starts empty the first time and at the last folder the second time.
    QCOMPARE(shown.at(0).defaultAnswer, QStringLiteral("*"));
    QCOMPARE(shown.at(1).defaultAnswer, QStringLiteral("doc"));
    QCOMPARE(w.test.folderBrowser.startFolders, QStringList({"", tree.path()}));
    QCOMPARE(w.setting(Settings::LastFolder), tree.path());
}

void AddFolderTest::addsOpenableFilesLevelByLevel()
{
    FileTree tree;
    tree.file("top.txt");
    tree.file("no extension");
    tree.file("~$lock.docx");
    tree.file(".hidden");
    tree.file(".hidden-ro", 0444);
    tree.link("link.txt", tree.path("top.txt"));
    tree.link("dangling.txt", tree.path("gone"));
    tree.fifo("pipe");
    tree.folder("A/A1");
    tree.file("A/a.txt");
    tree.file("A/A1/deep.txt");
    tree.folder("B");
    tree.file("B/b.txt");

    QStringList expected;
    // Top-level files come first, in system order. The expected list leaves out names starting
    // with "~" (such as ~$lock.docx), the plain .hidden file, the dangling link and the fifo. It
    // keeps .hidden-ro and link.txt. Each first-level folder's file follows, then A/A1/deep.txt,
    // one level at a time.
    for (const QString& name : systemOrder(tree.path(), QDir::Files | QDir::Hidden)) {
        if (!name.startsWith('~') && name != ".hidden" && name != "dangling.txt" && name != "pipe")
            expected << tree.path(name);
    }
    for (const QString& folder : systemOrder(tree.path(), QDir::Dirs)) // A/a.txt, B/b.txt
        expected << tree.path(folder + "/" + folder.toLower() + ".txt");
    expected << tree.path("A/A1/deep.txt");

    Window w;
    w.addFolder("*", tree.path());
    QCOMPARE(w.list.texts(), expected);
    QCOMPARE(w.form.mousePointer(), int(Form1::Default));
    QCOMPARE(w.setting(Settings::LastFolder), tree.path());
}

void AddFolderTest::extensionSelectsFiles()
{
    FileTree tree;
    tree.file("a.txt");
    tree.file("b.TXT");
    tree.file("c.doc");
    tree.file("d.txt.bak");
    tree.folder("sub.txt");
    tree.file("sub.txt/e.txt");
    Window w;
    // The trailing slash is accepted and case is ignored. d.txt.bak does not match. The folder
    // sub.txt is not listed itself, though e.txt inside it is.
    w.addFolder("TXT", tree.path() + "/");
    QCOMPARE(sorted(w.list.texts()),
             QStringList({tree.path("a.txt"), tree.path("b.TXT"), tree.path("sub.txt/e.txt")}));
}

void AddFolderTest::busyDuringTheScan()
{
    FileTree tree;
    tree.folder("A");
    tree.file("A/a.txt");
    Window w;
    w.list.append("/listed before");
    int pointerDuringWalk = -1;
    // A zero-delay timer fires only when the handler processes events during the walk. So it sees
    // the pointer mid-scan, and its clear must do nothing while busy. A value left at -1 would
    // mean no events ran.
    QTimer::singleShot(0, [&] {
        pointerDuringWalk = w.form.mousePointer();
        PushButton10_Click(w.form, w.test.services());
    });
    w.addFolder("*", tree.path());
    QCOMPARE(pointerDuringWalk, int(Form1::Hourglass));
    QCOMPARE(w.list.texts(), QStringList({"/listed before", tree.path("A/a.txt")}));
    QCOMPARE(w.form.mousePointer(), int(Form1::Default));
}

void AddFolderTest::sameFolderTwiceListsFilesTwice()
{
    FileTree tree;
    tree.file("a.txt");
    Window w;
    w.addFolder("*", tree.path());
    w.addFolder("*", tree.path());
    // A second walk appends again, with no check against names already listed.
    QCOMPARE(w.list.texts(), QStringList({tree.path("a.txt"), tree.path("a.txt")}));
}

void AddFolderTest::extensionAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("found");
    const QStringList all{"a.txt", "b.TXT", "c.doc", "d.txt.bak", "e.tar.gz", "no extension"};
    QTest::newRow("txt") << "txt" << QStringList{"a.txt", "b.TXT"};
    QTest::newRow(".txt") << ".txt" << QStringList{"a.txt", "b.TXT"};
    QTest::newRow("*.txt") << "*.txt" << QStringList{"a.txt", "b.TXT"};
    // By these rows, blanks and a leading "*." or "." are dropped and case is ignored. "?" and "*"
    // act as wildcards. "*", "*.*" and ".*" take every file, even the one with no dot.
    QTest::newRow("*.TXT with blanks") << " *.TXT " << QStringList{"a.txt", "b.TXT"};
    QTest::newRow("doc") << "doc" << QStringList{"c.doc"};
    QTest::newRow("two dots") << "*.tar.gz" << QStringList{"e.tar.gz"};
    QTest::newRow("wildcard in the extension") << "t?t" << QStringList{"a.txt", "b.TXT"};
    QTest::newRow("txt*") << "txt*" << QStringList{"a.txt", "b.TXT", "d.txt.bak"};
    QTest::newRow("*") << "*" << all;
    QTest::newRow("*.*") << "*.*" << all;
    QTest::newRow(".*") << ".*" << all;
    QTest::newRow("no such extension") << "pdf" << QStringList();
}

void AddFolderTest::extensionAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, found);
    FileTree tree;
    for (const char* name : {"a.txt", "b.TXT", "c.doc", "d.txt.bak", "e.tar.gz", "no extension"})
        tree.file(name);
    Window w;
    w.addFolder(answer, tree.path());
    QStringList expected;
    for (const QString& name : found)
        expected << tree.path(name);
    QCOMPARE(sorted(w.list.texts()), expected);
    // The answer itself is kept as typed.
    QCOMPARE(w.setting(Settings::Extension), answer);
}

void AddFolderTest::leftOutNamesAreReported()
{
    FileTree tree;
    tree.file("good.txt");
    tree.rawFile("caf\xe9.txt");
    tree.rawFile("\xff.doc"); // left out by the extension anyway: not counted
    tree.folder("line\nbreak");
    tree.file("line\nbreak/inner.txt");
    tree.rawFolder("bad \xfe");
    tree.rawFile("bad \xfe/inner.txt");
    tree.folder("A");
    tree.file("A/ok.txt");
    // The byte \xc3 followed by "(" is not valid UTF-8, so this file is left out.
    tree.rawFile("A/\xc3(.txt");
    tree.file("A/tab\there.txt"); // a file name with a control character is usable

    Window w;
    w.addFolder("txt", tree.path(), true);
    // Only usable names are listed. The tab in a file name does not keep it out, while the folder
    // whose name holds a line break is left out with its contents.
    QCOMPARE(
        sorted(w.list.texts()),
        QStringList({tree.path("A/ok.txt"), tree.path("A/tab\there.txt"), tree.path("good.txt")}));
    QCOMPARE(w.form.mousePointer(), int(Form1::Default));

    QCOMPARE(w.test.dialogs.shown().size(), 2);
    const auto& box = w.test.dialogs.shown().last();
    QCOMPARE(box.kind, ScriptedDialogs::Kind::Message);
    const QStringList parts = box.text.split("\r\r");
    QCOMPARE(parts.size(), 2);
    // Two folders (line\nbreak and bad \xfe, whose inner files are not counted on their own) and
    // two files (caf\xE9.txt and A/\xC3(.txt). \xff.doc is not counted because the extension
    // excludes it.
    QCOMPARE(parts.first(), QString("Left out 2 folders (with everything in them) and 2 files, "
                                    "because their names are not readable text or hold control "
                                    "characters:"));
    // Left-out names show bytes as \xHH, control characters as escapes, and folders with a
    // trailing slash.
    QCOMPARE(sorted(parts.last().split('\r')),
             QStringList({tree.path("A/\\xC3(.txt"), tree.path("bad \\xFE/"),
                          tree.path("caf\\xE9.txt"), tree.path("line\\nbreak/")}));
}

void AddFolderTest::leftOutBeyondTheFirstFewAreCounted()
{
    FileTree tree;
    for (int i = 0; i < 7; ++i)
        tree.rawFile(QByteArray("\xff") + QByteArray::number(i) + ".txt");
    tree.folder("only\x01");
    Window w;
    w.addFolder("*", tree.path(), true);
    QCOMPARE(w.list.count(), 0);
    const QStringList lines = w.test.dialogs.shown().last().text.split('\r');
    QCOMPARE(lines.first(), QString("Left out 1 folder (with everything in it) and 7 files, "
                                    "because their names are not readable text or hold control "
                                    "characters:"));
    // Splitting on "\r" turns the "\r\r" after the heading into an empty line. So the names start
    // at the third line, with the folder ahead of the files.
    QCOMPARE(lines.at(2), tree.path("only\\x01/"));
    QCOMPARE(lines.size(), 2 + LeftOutNames::NamedAtMost + 1);
    // Eight names were left out and NamedAtMost are named, so the last line counts the rest: three
    // more.
    QCOMPARE(lines.last(), QString("and 3 more."));
}

/*
 * Tests the Add Files handler (PushButton4_Click) and the clear handler (PushButton10_Click) on a
 * Form1 whose dialogs and file chooser are scripted through TestServices. Each test builds a
 * Window, queues chooser answers and expected boxes, clicks, and then compares the list texts and
 * the boxes shown.
 */
#include "filelisthandlers.h"
#include "form1.h"
#include "listview.h"
#include "testservices.h"
#include "tst_files.h"

#include <QTest>

namespace {
struct Window
{
    TestServices test;
    Form1 form;
    // Bound after form is built, since form is declared first.
    ListView& list = *form.listView1();

    void addFiles() { PushButton4_Click(form, test.services()); }
    void expectNoBoxLeft() const
    {
        QVERIFY2(test.dialogs.allShown(), qPrintable(test.dialogs.pendingDescription()));
    }
};
} // namespace

void AddFilesTest::dialogIsAskedForMultipleFiles()
{
    Window w;
    w.addFiles();
    // Flags and Filter are checked on the commonDialog object as the handler left them.
    QCOMPARE(w.test.commonDialog.Flags, 0x280201L);
    QCOMPARE(w.test.commonDialog.Filter, QStringLiteral("All Files (*.*)|*.*"));
    QCOMPARE(w.test.fileChooser.titles,
             QStringList{"Add File(s) - Hold Ctrl or Shift to select multiple files"});
    QCOMPARE(w.test.fileChooser.multiple, QList<bool>{true});
}

void AddFilesTest::cancelLeavesListUnchanged()
{
    Window w;
    w.list.append("/kept.txt");
    // A FileName left over on the dialog must not be added when the chooser returns no answer.
    w.test.commonDialog.FileName = "/left/over.txt";
    w.addFiles();
    QCOMPARE(w.list.texts(), QStringList{"/kept.txt"});
    QVERIFY(w.test.dialogs.shown().isEmpty());
}

void AddFilesTest::chosenFilesAreAdded_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one file, as the dialog gave it")
        << QStringList() << QStringList{"/home/u/odd//name.txt"}
        << QStringList{"/home/u/odd//name.txt"};
    QTest::newRow("three files in the dialog's order")
        << QStringList() << QStringList{"/work/c.txt", "/work/a.txt", "/work/b b.txt"}
        << QStringList{"/work/c.txt", "/work/a.txt", "/work/b b.txt"};
    QTest::newRow("two files in the root")
        << QStringList() << QStringList{"/a.txt", "/b.txt"} << QStringList{"/a.txt", "/b.txt"};
    // Two leading slashes become one. The doubled slash inside the first row's path is kept as the
    // dialog gave it.
    QTest::newRow("share-style folder")
        << QStringList() << QStringList{"//srv/share/a.txt", "//srv/share/b.txt"}
        << QStringList{"/srv/share/a.txt", "/srv/share/b.txt"};
    // Chosen files are appended without dropping names already listed.
    QTest::newRow("a listed file is listed again")
        << QStringList{"/work/a.txt"} << QStringList{"/work/a.txt", "/work/b.txt"}
        << QStringList{"/work/a.txt", "/work/a.txt", "/work/b.txt"};
}

void AddFilesTest::chosenFilesAreAdded()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, expected);
    Window w;
    for (const QString& path : listed)
        w.list.append(path);
    w.test.fileChooser.answers << chosen;
    w.addFiles();
    QCOMPARE(w.list.texts(), expected);
    QVERIFY(w.test.dialogs.shown().isEmpty());
}

void AddFilesTest::tooManyFilesShowsMessage()
{
    Window w;
    QStringList chosen;
    // 300 names of about 112 characters each, over 33,000 characters in all. The handler shows the
    // message instead of adding any of them.
    for (int i = 0; i < 300; ++i)
        chosen << QStringLiteral("/work/%1 %2.txt").arg(i).arg(QString(100, QLatin1Char('n')));
    w.test.fileChooser.answers << chosen;
    w.test.dialogs.expectMessage("You've selected too many files to add.\r\rPlease try adding "
                                 "via the \"Add All\" button.");
    w.addFiles();
    w.expectNoBoxLeft();
    QCOMPARE(w.list.count(), 0);
}

void AddFilesTest::clearListEmptiesTheList()
{
    Window w;
    w.list.append("/a");
    w.list.append("/b");
    PushButton10_Click(w.form, w.test.services());
    QCOMPARE(w.list.count(), 0);
    // A second clear on an empty list changes nothing and shows no box.
    PushButton10_Click(w.form, w.test.services());
    QCOMPARE(w.list.count(), 0);
}

void AddFilesTest::clearListDoesNothingWhileBusy()
{
    Window w;
    w.list.append("/a");
    // The hourglass pointer marks the form as busy, and clear then leaves the list as it is.
    w.form.setMousePointer(Form1::Hourglass);
    PushButton10_Click(w.form, w.test.services());
    QCOMPARE(w.list.texts(), QStringList{"/a"});
    QVERIFY(w.test.dialogs.shown().isEmpty());
}

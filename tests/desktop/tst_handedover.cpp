#include "form1.h"
#include "handedoverfiles.h"
#include "listview.h"
#include "testservices.h"
#include "tst_desktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A folder with a.txt, "x y \"z\" 'q'.txt" and the folder docs/ holding inner.txt.
struct Tree
{
    Tree()
    {
        QDir(root.path()).mkpath("docs");
        for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("x y \"z\" 'q'.txt"),
                                    QStringLiteral("docs/inner.txt")}) {
            QFile file(path(name));
            file.open(QIODevice::WriteOnly);
            file.write("content");
        }
    }
    QString path(const QString& name) const { return root.filePath(name); }
    QTemporaryDir root;
};
} // namespace

void HandedOverFilesTest::absolutePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("absolute");

    QTest::newRow("absolute stays as given") << "/a//b/../c"
                                             << "/w"
                                             << "/a//b/../c";
    QTest::newRow("relative") << "a.txt"
                              << "/w/x"
                              << "/w/x/a.txt";
    QTest::newRow("dot") << "./a.txt"
                         << "/w"
                         << "/w/a.txt";
    QTest::newRow("dot dot") << "../a.txt"
                             << "/w/x"
                             << "/w/a.txt";
    QTest::newRow("folder with trailing separator") << "docs/"
                                                    << "/w"
                                                    << "/w/docs";
    QTest::newRow("spaces and quotes") << "x y \"z\" 'q'.txt"
                                       << "/w"
                                       << "/w/x y \"z\" 'q'.txt";
}

void HandedOverFilesTest::absolutePath()
{
    QFETCH(QString, path);
    QFETCH(QString, workingFolder);
    QFETCH(QString, absolute);
    QCOMPARE(HandedOverFiles::absolutePath(path, workingFolder), absolute);
}

void HandedOverFilesTest::dotDotAfterLinkKeepsItsTarget()
{
    // work/link -> elsewhere/deep; "link/../b.txt" is elsewhere/b.txt, not work/b.txt.
    QTemporaryDir root;
    QDir(root.path()).mkpath("work");
    QDir(root.path()).mkpath("elsewhere/deep");
    QFile::link(root.filePath("elsewhere/deep"), root.filePath("work/link"));
    for (const QString& name : {QStringLiteral("work/b.txt"), QStringLiteral("elsewhere/b.txt")}) {
        QFile file(root.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString absolute = HandedOverFiles::absolutePath("link/../b.txt", root.filePath("work"));
    QCOMPARE(QFileInfo(absolute).canonicalFilePath(),
             QFileInfo(root.filePath("elsewhere/b.txt")).canonicalFilePath());
    QCOMPARE(HandedOverFiles::absolutePath("link/./x", root.filePath("work")),
             root.filePath("work/link/x"));
}

void HandedOverFilesTest::listedInOrderWithOneMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("listed");    // relative to the tree
    QTest::addColumn<QStringList>("leftOut");   // relative to the tree; "" for none
    QTest::addColumn<QStringList>("addresses"); // handed over as these URLs instead

    QTest::newRow("files and a folder in the given order")
        << QStringList{"docs", "x y \"z\" 'q'.txt", "a.txt", "a.txt"}
        << QStringList{"docs", "x y \"z\" 'q'.txt", "a.txt", "a.txt"} << QStringList{}
        << QStringList{};
    QTest::newRow("missing paths are left out and named")
        << QStringList{"gone.txt", "a.txt", "docs/none"} << QStringList{"a.txt"}
        << QStringList{"gone.txt", "docs/none"} << QStringList{};
    QTest::newRow("an empty argument is left out")
        << QStringList{"", "a.txt"} << QStringList{"a.txt"} << QStringList{""} << QStringList{};
    QTest::newRow("addresses that are no local files are left out")
        << QStringList{} << QStringList{"a.txt"} << QStringList{}
        << QStringList{"https://example.org/a.txt", "@a.txt", "ftp://host/x"};
}

void HandedOverFilesTest::listedInOrderWithOneMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, leftOut);
    QFETCH(QStringList, addresses);

    Tree tree;
    TestServices t;
    Form1 form;
    form.listView1()->append("already there");
    QList<QUrl> urls = HandedOverFiles::urlsOfArguments(arguments, tree.root.path());
    QStringList expectedLeftOut;
    for (const QString& name : leftOut)
        expectedLeftOut << (name.isEmpty() ? QStringLiteral("(an empty name)") : tree.path(name));
    for (const QString& address : addresses) {
        if (address.startsWith('@')) {
            urls << QUrl::fromLocalFile(tree.path(address.mid(1)));
        } else {
            urls << QUrl(address);
            expectedLeftOut << address;
        }
    }
    if (!expectedLeftOut.isEmpty())
        t.dialogs.expectMessage(HandedOverFiles::leftOutMessage(expectedLeftOut));

    HandedOverFiles::add(form, t.services(), urls);

    QStringList expected{"already there"};
    for (const QString& name : listed)
        expected << tree.path(name);
    QCOMPARE(form.listView1()->texts(), expected);
    QVERIFY2(t.dialogs.allShown(), qPrintable(t.dialogs.pendingDescription()));
    if (!expectedLeftOut.isEmpty()) {
        const QString text = t.dialogs.shown().at(0).text;
        for (const QString& name : expectedLeftOut)
            QVERIFY2(text.contains("\n" + name), qPrintable(text));
    }
}

void HandedOverFilesTest::longListOfMissingIsCut()
{
    QStringList missing;
    for (int i = 1; i <= HandedOverFiles::MessageNames + 5; ++i)
        missing << QStringLiteral("/gone/%1").arg(i);
    const QString text = HandedOverFiles::leftOutMessage(missing);
    QVERIFY(text.contains(QStringLiteral("/gone/%1\n").arg(HandedOverFiles::MessageNames)));
    QVERIFY(!text.contains(QStringLiteral("/gone/%1").arg(HandedOverFiles::MessageNames + 1)));
    QVERIFY2(text.endsWith("and 5 more."), qPrintable(text));
}

/*
 * Tests HandedOverFiles, which turns paths and links handed to the program into entries of Form1's
 * list. absolutePath resolves arguments against a working folder, and urlsOfArguments turns
 * arguments into URLs. add appends the URLs that name existing local files, while a LeftOutNotice
 * gathers the rest into one message. TestServices records dialogs: each test declares the message
 * it expects, runs the event loop so the notice can show it, then compares the list view and the
 * shown dialogs. Names that are not valid UTF-8 are followed the whole way to Archiver::fileList.
 */
#include "archiver.h"
#include "form1.h"
#include "handedoverfiles.h"
#include "leftoutnotice.h"
#include "listview.h"
#include "systemnames.h"
#include "testservices.h"
#include "tst_desktop.h"

#include <fcntl.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {
// A folder with a.txt, "x y \"z\" 'q'.txt" and the folder docs/ holding inner.txt.
struct Tree
{
    // Builds the tree described above in a fresh temporary folder; docs is made first so
    // docs/inner.txt can be written.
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
    // Absolute path of a name inside the tree, e.g. path("docs/inner.txt").
    QString path(const QString& name) const { return root.filePath(name); }
    QTemporaryDir root;
};

// Why the message says a link of the tables below was refused.
QString refusal(const QString& address)
{
    if (!address.startsWith("file://"))
        return QStringLiteral("it is no link to a file");
    if (address.contains("%00"))
        return QStringLiteral("its name holds a NUL character (%00), which no file name can hold");
    return QStringLiteral("it names a file on another computer, ") + QUrl(address).host();
}
} // namespace

void HandedOverFilesTest::absolutePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("absolute");

    // An absolute path is returned untouched: neither the double separator nor ".." is removed.
    QTest::newRow("absolute stays as given") << "/a//b/../c"
                                             << "/w"
                                             << "/a//b/../c";
    QTest::newRow("relative") << "a.txt"
                              << "/w/x"
                              << "/w/x/a.txt";
    QTest::newRow("dot") << "./a.txt"
                         << "/w"
                         << "/w/a.txt";
    // A leading ".." removes the last part of the working folder, here /w/x to /w.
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
    // work/link points at elsewhere/deep, so ".." taken inside the link leads to elsewhere, not to
    // work.
    QFile::link(root.filePath("elsewhere/deep"), root.filePath("work/link"));
    // Both b.txt files must exist, because canonicalFilePath gives an empty string for a missing
    // file. The unwanted work/b.txt makes a wrong answer compare unequal rather than empty.
    for (const QString& name : {QStringLiteral("work/b.txt"), QStringLiteral("elsewhere/b.txt")}) {
        QFile file(root.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString absolute = HandedOverFiles::absolutePath("link/../b.txt", root.filePath("work"));
    QCOMPARE(QFileInfo(absolute).canonicalFilePath(),
             QFileInfo(root.filePath("elsewhere/b.txt")).canonicalFilePath());
    // "." is dropped, but the link itself stays in the path unresolved.
    QCOMPARE(HandedOverFiles::absolutePath("link/./x", root.filePath("work")),
             root.filePath("work/link/x"));
}

void HandedOverFilesTest::listedInOrderWithOneMessage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("listed");    // relative to the tree
    QTest::addColumn<QStringList>("leftOut");   // relative to the tree; "" for none
    QTest::addColumn<QStringList>("addresses"); // handed over as these URLs instead

    // Duplicates and the given order are kept, and a folder is listed like a file.
    QTest::newRow("files and a folder in the given order")
        << QStringList{"docs", "x y \"z\" 'q'.txt", "a.txt", "a.txt"}
        << QStringList{"docs", "x y \"z\" 'q'.txt", "a.txt", "a.txt"} << QStringList{}
        << QStringList{};
    QTest::newRow("missing paths are left out and named")
        << QStringList{"gone.txt", "a.txt", "docs/none"} << QStringList{"a.txt"}
        << QStringList{"gone.txt", "docs/none"} << QStringList{};
    // An empty argument is reported as "(an empty name)" instead of as a path.
    QTest::newRow("an empty argument is left out")
        << QStringList{"", "a.txt"} << QStringList{"a.txt"} << QStringList{""} << QStringList{};
    // "@a.txt" becomes the tree's absolute path and is listed; the https and ftp addresses are
    // refused.
    QTest::newRow("addresses that are no local files are left out")
        << QStringList{} << QStringList{"a.txt"} << QStringList{}
        << QStringList{"https://example.org/a.txt", "@a.txt", "ftp://host/x"};
    // "%00" would end the name at the system and hand the rest over as a second file.
    QTest::newRow("a NUL in a link leaves the link out")
        << QStringList{} << QStringList{} << QStringList{}
        << QStringList{"file://@a.txt%00@docs/inner.txt", "file://@a.txt%00"};
    // The host "localhost" is accepted in either case; any other host, even a loopback address, is
    // refused.
    QTest::newRow("localhost is this machine, other hosts are not")
        << QStringList{} << QStringList{"a.txt", "docs"} << QStringList{}
        << QStringList{"file://localhost@a.txt", "file://LocalHost@docs",
                       "file://example.org@a.txt", "file://127.0.0.2@a.txt"};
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
    // An existing entry shows that handed-over paths are appended after what the list already
    // holds.
    form.listView1()->append("already there");
    QList<QUrl> urls = HandedOverFiles::urlsOfArguments(arguments, tree.root.path());
    QStringList expectedLeftOut;
    QStringList expectedRefused;
    for (const QString& name : leftOut)
        expectedLeftOut << (name.isEmpty() ? QStringLiteral("(an empty name)") : tree.path(name));
    for (QString address : addresses) {
        // "@name" is the tree's path of name, alone or inside a written address.
        address.replace(
            '@', QString::fromUtf8(QUrl::fromLocalFile(tree.path({}) + '/').toEncoded()).mid(7));
        // Plain paths and localhost links are expected to be accepted. Every other address is
        // expected in the refused part, with its reason from refusal() in brackets.
        if (address.startsWith('/')) {
            urls << QUrl::fromLocalFile(address);
        } else if (address.startsWith("file://localhost") ||
                   address.startsWith("file://LocalHost")) {
            urls << QUrl(address);
        } else {
            urls << QUrl(address);
            expectedRefused << address + " (" + refusal(address) + ")";
        }
    }
    // No message is expected when nothing is left out or refused.
    if (!expectedLeftOut.isEmpty() || !expectedRefused.isEmpty())
        t.dialogs.expectMessage(HandedOverFiles::leftOutMessage(expectedLeftOut, expectedRefused));

    LeftOutNotice notice(*t.services().dialogs);
    HandedOverFiles::add(form, urls, notice);
    // The message is checked only after queued events run, so the notice may show it later than
    // add returns.
    QCoreApplication::processEvents();

    QStringList expected{"already there"};
    for (const QString& name : listed)
        expected << tree.path(name);
    QCOMPARE(form.listView1()->texts(), expected);
    QVERIFY2(t.dialogs.allShown(), qPrintable(t.dialogs.pendingDescription()));
    if (!expectedLeftOut.isEmpty() || !expectedRefused.isEmpty()) {
        // Each left-out or refused name must stand at the start of a line of the one message.
        const QString text = t.dialogs.shown().at(0).text;
        for (const QString& name : expectedLeftOut + expectedRefused)
            QVERIFY2(text.contains("\n" + name), qPrintable(text));
        // A link that was refused is not said to be missing.
        QCOMPARE(text.contains("not found"), !expectedLeftOut.isEmpty());
        QCOMPARE(text.contains("links were refused"), !expectedRefused.isEmpty());
    }
}

void HandedOverFilesTest::longListOfMissingIsCut()
{
    QStringList missing;
    // Five names more than the message shows.
    for (int i = 1; i <= HandedOverFiles::MessageNames + 5; ++i)
        missing << QStringLiteral("/gone/%1").arg(i);
    const QString text = HandedOverFiles::leftOutMessage(missing);
    // The trailing "\n" keeps the check from matching a longer number that starts with the same
    // digits.
    QVERIFY(text.contains(QStringLiteral("/gone/%1\n").arg(HandedOverFiles::MessageNames)));
    QVERIFY(!text.contains(QStringLiteral("/gone/%1").arg(HandedOverFiles::MessageNames + 1)));
    // The five names past the limit are counted instead of named.
    QVERIFY2(text.endsWith("and 5 more."), qPrintable(text));
}

void HandedOverFilesTest::manyHandOversGiveOneMessage()
{
    TestServices t;
    Form1 form;
    LeftOutNotice notice(*t.services().dialogs);
    QStringList missing;
    // Each missing path is handed over in its own add call, all before the event loop runs.
    for (int i = 1; i <= 300; ++i)
        missing << QStringLiteral("/gone/%1").arg(i);
    // The single expected message is the one for all 300 names together, cut as leftOutMessage
    // cuts it.
    t.dialogs.expectMessage(HandedOverFiles::leftOutMessage(missing));
    for (const QString& path : missing)
        HandedOverFiles::add(form, {QUrl::fromLocalFile(path)}, notice);
    QCoreApplication::processEvents();
    QVERIFY2(t.dialogs.allShown(), qPrintable(t.dialogs.pendingDescription()));
    QCOMPARE(t.dialogs.shown().size(), 1);

    // Once that message is closed, the next hand-over has one of its own.
    t.dialogs.expectMessage(HandedOverFiles::leftOutMessage({"/gone/late"}));
    HandedOverFiles::add(form, {QUrl::fromLocalFile("/gone/late")}, notice);
    QCoreApplication::processEvents();
    QCOMPARE(t.dialogs.shown().size(), 2);
    // Only missing paths were handed over, so nothing was listed.
    QVERIFY(form.listView1()->texts().isEmpty());
}

void HandedOverFilesTest::nameThatIsNotUtf8IsKept()
{
    // "bad\xFF.txt" as the system holds it, handed over on the command line and as a link.
    QTemporaryDir root;
    const QByteArray name = QFile::encodeName(root.path()) + "/bad\xFF.txt";
    // The name is created from its raw bytes with the system call, and O_EXCL makes creation fail
    // if the name already exists.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    // QTemporaryDir cannot remove a name it cannot spell.
    const std::unique_ptr<const char, int (*)(const char*)> removed(name.constData(), ::unlink);
    // decode and encode must give back the exact bytes, or the later comparisons could not hold.
    const QString path = SystemNames::decode(name);
    QCOMPARE(SystemNames::encode(path), name);

    TestServices t;
    Form1 form;
    LeftOutNotice notice(*t.services().dialogs);
    // The link percent-encodes every byte but '/', and "%ff" is put in lower case so hex case must
    // not matter.
    const QUrl link =
        QUrl::fromEncoded("file://" + name.toPercentEncoding("/").replace("%FF", "%ff"));
    // The last part of the path is handed over as a relative argument against the temporary
    // folder.
    HandedOverFiles::add(
        form, HandedOverFiles::urlsOfArguments({path.section('/', -1)}, root.path()), notice);
    HandedOverFiles::add(form, {link}, notice);
    QCoreApplication::processEvents();
    QVERIFY2(t.dialogs.shown().isEmpty(), qPrintable(t.dialogs.shown().value(0).text));
    QCOMPARE(form.listView1()->texts(), QStringList({path, path}));
    // The archiver's list turns both entries back into the original bytes, each ended by a NUL.
    QCOMPARE(Archiver::fileList(form.listView1()->texts()), name + '\0' + name + '\0');
}

/*
 * End-to-end tests that start the built parcelwick from PARCELWICK_APP_DIR and drive its real
 * windows through the RealWindow helpers. A Session prepares a temporary root with files to hand
 * over, a settings file that sends mail into a drafts folder, and a do-nothing xdg-open first on
 * PATH. It starts programs with that environment and stops them when it ends. send presses Start,
 * answers the "Done." dialog and reads the entry names of the archive in the single draft through
 * zipentries.py. Files reach a running program on its command line, from a second start, or by the
 * org.freedesktop.Application Open call over the session bus.
 */
#include "tst_realdesktop.h"

#include "realwindow.h"

#include <fcntl.h>
#include <memory>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <unistd.h>

using namespace RealWindow;

namespace {
// The name with spaces and both kinds of quotes, as handed over and as stored on disk.
const QString Quoted = QStringLiteral("x y \"z\" 'q'.txt");
// The same name in the archive: Windows cannot unpack quotes.
const QString QuotedInArchive = QStringLiteral("x y _z_ 'q'.txt");

// A user's home with one recipient and the drafts folder as mail program, and a folder
// of files to hand over: a.txt, b.txt, -dash.txt, the quoted name and docs/inner.txt.
class Session
{
public:
    Session()
    {
        // docs sits inside files, so files("docs/inner.txt") can be written right after.
        QDir(m_root.path()).mkpath("files/docs");
        for (const QString& name :
             {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("-dash.txt"), Quoted,
              QStringLiteral("docs/inner.txt")}) {
            QFile file(files(name));
            file.open(QIODevice::WriteOnly);
            // Each file holds its own name as content.
            file.write(name.toUtf8());
        }
        // The program's settings: one recipient, the drafts folder as mail client, and that
        // folder's place inside the session root.
        QSettings settings(path("config/Quorvane/Quorvane.conf"), QSettings::IniFormat);
        settings.setValue("Parcelwick/Emails", "ann@example.org|MySeparator|");
        settings.setValue("Mail/Client", "drafts");
        settings.setValue("Mail/DraftsFolder", path("drafts"));
        // The drafts are read here, not opened on the desktop.
        QDir(m_root.path()).mkpath("bin");
        QFile opener(path("bin/xdg-open"));
        opener.open(QIODevice::WriteOnly);
        opener.write("#!/bin/sh\nexit 0\n");
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_environment = environmentIn(m_root.path());
        // The stub comes first on PATH, so it is found before any system xdg-open.
        m_environment.insert("PATH", path("bin") + ":" + m_environment.value("PATH"));
    }

    ~Session()
    {
        // Programs are stopped before the members are destroyed, so none is still running when
        // m_root removes the folder it uses. Each gets up to 5 s.
        for (const auto& program : m_programs) {
            program->terminate();
            program->waitForFinished(5000);
        }
    }

    QString path(const QString& name) const { return m_root.filePath(name); }
    QString files(const QString& name = {}) const { return path("files/" + name); }

    // Points the session bus at a socket path that is never created. Only programs started after
    // this call see it, since start copies the environment each time.
    void cutOffTheBus()
    {
        m_environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path("no-bus"));
    }

    // Starts parcelwick, or, with through set, runs that program with the arguments followed by
    // parcelwick's path. For example, /bin/sh -c script sh then gets parcelwick as $1. The session
    // keeps ownership, so the pointer stays valid until the session ends.
    QProcess* start(const QStringList& arguments, const QString& workingFolder,
                    const QString& through = {})
    {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(m_environment);
        program->setWorkingDirectory(workingFolder);
        // The programs' standard error goes to the test's own.
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString parcelwick = qEnvironmentVariable("PARCELWICK_APP_DIR") + "/parcelwick";
        if (through.isEmpty())
            program->start(parcelwick, arguments);
        else
            program->start(through, arguments + QStringList{parcelwick});
        m_programs.push_back(std::move(program));
        return m_programs.back().get();
    }

    // Presses Start in the one window and gives the names in the archive sent, each
    // entry's first part once, in archive order.
    QStringList send() const
    {
        const QStringList windows = programWindows();
        // A failure comes back as a one-entry list, so the caller's QCOMPARE prints it.
        if (windows.size() != 1)
            return {"expected one window, found " + QString::number(windows.size())};
        clickButton(windows.at(0), 2);
        if (!answerDialog("Return"))
            return {"no \"Done.\""};
        QDir drafts(path("drafts"));
        const QStringList messages = drafts.entryList({"*.eml"}, QDir::Files);
        if (messages.size() != 1)
            return {"expected one message, found " + QString::number(messages.size())};
        QProcess python;
        python.start("python3", {QFINDTESTDATA("zipentries.py"), drafts.filePath(messages.at(0))});
        python.waitForFinished(30000);
        // The message is removed so the next send again finds exactly one.
        drafts.remove(messages.at(0));
        QStringList listed;
        // The script's JSON holds the entry names as the first element of an array.
        for (const QJsonValue& entry :
             QJsonDocument::fromJson(python.readAllStandardOutput()).array().at(0).toArray()) {
            const QString first = entry.toString().section('/', 0, 0);
            // Only consecutive entries with the same first part are merged, so "docs/" followed by
            // "docs/inner.txt" gives one "docs".
            if (listed.isEmpty() || listed.last() != first)
                listed << first;
        }
        return listed;
    }

private:
    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

// org.freedesktop.Application's Open on the session bus, as gdbus gives it from a shell.
bool gdbusOpen(const QStringList& uris)
{
    QProcess gdbus;
    gdbus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gdbus.start("gdbus",
                {"call", "--session", "--dest", "com.quorvane.Parcelwick", "--object-path",
                 "/com/quorvane/Parcelwick", "--method", "org.freedesktop.Application.Open",
                 "['" + uris.join("', '") + "']", "{}"});
    return gdbus.waitForFinished(15000) && gdbus.exitCode() == 0;
}

// The file URL of a path given as the system's bytes.
QString fileUri(const QByteArray& path)
{
    // Every byte except unreserved ones and '/' is percent-encoded, so the result is ASCII and
    // fromLatin1 keeps it exactly; "bad\xFF.txt" gives "bad%FF.txt".
    return "file://" + QString::fromLatin1(path.toPercentEncoding("/"));
}

bool endsWithSuccess(QProcess* program, int timeoutMs = 15000)
{
    // waitForFinished() is false for a program that has already ended.
    const bool ended =
        program->state() == QProcess::NotRunning || program->waitForFinished(timeoutMs);
    // Success needs a normal exit with status 0; a crash or a timeout counts as failure.
    return ended && program->exitStatus() == QProcess::NormalExit && program->exitCode() == 0;
}
} // namespace

void RealDesktopTest::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // the start of standard output, then of standard error

    QTest::newRow("help") << QStringList{"a.txt", "--help"} << 0
                          << "Usage: parcelwick [FILE|FOLDER]...\n";
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << "parcelwick " + qEnvironmentVariable("PARCELWICK_VERSION") + "\n";
    // Exit code 2 for the unknown option, even though a path follows it.
    QTest::newRow("an unknown option is judged first")
        << QStringList{"-x", "a.txt"} << 2 << "parcelwick: unknown option '-x'\n";
    // Exit code 1 for a start that needs a window.
    QTest::newRow("a normal start still needs a display")
        << QStringList{"a.txt"} << 1 << "Parcelwick needs a graphical desktop";
}

void RealDesktopTest::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    QProcess program;
    // Without these variables the program cannot reach a display, so only answers given before any
    // window is needed can succeed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("PARCELWICK_APP_DIR") + "/parcelwick", arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), exitCode);
    // A zero exit is checked on standard output, and any other on standard error.
    const QString printed = QString::fromUtf8(exitCode == 0 ? program.readAllStandardOutput()
                                                            : program.readAllStandardError());
    QVERIFY2(printed.startsWith(output), qPrintable(printed));
}

void RealDesktopTest::commandLinePathsAreListed_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@name": the absolute path of files/name
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("leftOutMessage");

    QTest::newRow("files and a folder, in the given order")
        << QStringList{"@b.txt", "@docs", "@a.txt"} << QStringList{"b.txt", "docs", "a.txt"}
        << false;
    // Relative arguments resolve against the working folder files/, so "../files/b.txt" is
    // files/b.txt.
    QTest::newRow("relative paths") << QStringList{"a.txt", "./docs/", "../files/b.txt"}
                                    << QStringList{"a.txt", "docs", "b.txt"} << false;
    QTest::newRow("a name with spaces and quotes")
        << QStringList{Quoted, "@a.txt"} << QStringList{QuotedInArchive, "a.txt"} << false;
    // Two missing paths, one relative and one absolute, still give a single message.
    QTest::newRow("a missing path is left out with one message")
        << QStringList{"gone.txt", "b.txt", "@also-gone"} << QStringList{"b.txt"} << true;
    QTest::newRow("a name like an option after --")
        << QStringList{"--", "-dash.txt"} << QStringList{"-dash.txt"} << false;
    // The list keeps both entries; the archive holds each file and folder once.
    QTest::newRow("a file and a folder listed twice are packed once")
        << QStringList{"a.txt", "docs", "@a.txt", "./docs/", "link-to-a.txt", "docs/inner.txt"}
        << QStringList{"a.txt", "docs", "inner.txt"} << false;
}

void RealDesktopTest::commandLinePathsAreListed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, listed);
    QFETCH(bool, leftOutMessage);

    Session session;
    // The link is relative, so link-to-a.txt resolves to a.txt in the same folder; in the last row
    // a.txt is named three ways and still packed once.
    QVERIFY(QFile::link("a.txt", session.files("link-to-a.txt")));
    for (QString& argument : arguments) {
        if (argument.startsWith('@'))
            argument = session.files(argument.mid(1));
    }
    QProcess* program = session.start(arguments, session.files());
    // With a left-out message, the message box counts as a second window.
    QVERIFY2(waitForWindowCount(leftOutMessage ? 2 : 1), "the window did not come up");
    if (leftOutMessage)
        QVERIFY2(answerDialog("Return"), "no message about the missing paths");
    // The wait lets a late window appear before the count.
    QTest::qWait(500);
    QCOMPARE(programWindows().size(), 1);
    QCOMPARE(session.send(), listed);
    // Sending does not end the program.
    QCOMPARE(program->state(), QProcess::Running);
}

void RealDesktopTest::secondStartHandsOverAndEnds()
{
    Session session;
    // The first start has no files and runs in the root, not in files/.
    QProcess* first = session.start({}, session.path(""));
    QVERIFY2(waitForWindowCount(1), "the first window did not come up");

    // Relative to the second start's own folder, not the first one's.
    QElapsedTimer clock;
    clock.start();
    // b.txt and docs exist only in files/, so their listing shows that the second start's own
    // folder was used.
    QProcess* second = session.start({"b.txt", "docs"}, session.files());
    QVERIFY2(endsWithSuccess(second), "the second start did not end with status 0");
    qInfo("the second start ended after %lld ms", clock.elapsed());
    QTest::qWait(1000);
    QCOMPARE(programWindows().size(), 1);
    // The first program's window lists what the second start handed over.
    QCOMPARE(session.send(), QStringList({"b.txt", "docs"}));

    // Without files it only brings the window to the front.
    QVERIFY(endsWithSuccess(session.start({}, session.path(""))));
    QTest::qWait(500);
    QCOMPARE(programWindows().size(), 1);
    QCOMPARE(first->state(), QProcess::Running);
}

void RealDesktopTest::openOnTheBusLists()
{
    Session session;
    session.start({}, session.path(""));
    QVERIFY2(waitForWindowCount(1), "the window did not come up");

    auto call = [](const QString& method, const QStringList& arguments) {
        QProcess gdbus;
        gdbus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gdbus.start("gdbus", QStringList{"call", "--session", "--dest", "com.quorvane.Parcelwick",
                                         "--object-path", "/com/quorvane/Parcelwick", "--method",
                                         "org.freedesktop.Application." + method} +
                                 arguments);
        return gdbus.waitForFinished(15000) && gdbus.exitCode() == 0;
    };
    const QString uri = QUrl::fromLocalFile(session.files(Quoted)).toString(QUrl::FullyEncoded);
    // Open takes a string array and platform data. The URI is fully encoded, so the quotes and
    // spaces reach the program as percent escapes.
    QVERIFY(call("Open", {"[\"" + uri + "\"]", "{}"}));
    QVERIFY(call("Activate", {"{}"}));
    // The program offers no action named quit, so this call must fail.
    QVERIFY2(!call("ActivateAction", {"quit", "[]", "{}"}), "an action that does not exist");
    QTest::qWait(500);
    QCOMPARE(session.send(), QStringList{QuotedInArchive});
}

void RealDesktopTest::hostileLinksAreLeftOut()
{
    Session session;
    session.start({}, session.path(""));
    QVERIFY2(waitForWindowCount(1), "the window did not come up");

    const QByteArray files = QFile::encodeName(session.files());
    // The first link holds "%00" between two paths, the second names localhost, and the third
    // names another host; only docs may be listed.
    QVERIFY(gdbusOpen({fileUri(files + "a.txt") + "%00" + fileUri(files + "b.txt").mid(7),
                       "file://localhost" + fileUri(files + "docs").mid(7),
                       "file://example.org" + fileUri(files + "b.txt").mid(7)}));
    // The message about the refused links is the second window.
    QVERIFY2(waitForWindowCount(2), "no message about the links left out");
    QVERIFY(answerDialog("Return"));
    QCOMPARE(session.send(), QStringList{"docs"});
}

void RealDesktopTest::namesThatAreNotUtf8ArePacked()
{
    Session session;
    const QByteArray files = QFile::encodeName(session.files());
    const QByteArrayList names{files + "bad\xFF.txt", files + "other\xFE.txt"};
    // QTemporaryDir cannot remove names it cannot spell.
    const auto removeNames = qScopeGuard([&] {
        for (const QByteArray& name : names)
            ::unlink(name.constData());
    });
    for (const QByteArray& name : names) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    // The shell hands the program the name's bytes; QProcess would pass text.
    session.start({"-c", R"sh(exec "$1" "$(printf 'bad\377.txt')")sh", "sh"}, session.files(),
                  "/bin/sh");
    QVERIFY2(waitForWindowCount(1), "the window did not come up");
    // The second name reaches the running program over the bus.
    QVERIFY(gdbusOpen({fileUri(files + "other\xFE.txt")}));
    QTest::qWait(500);
    QCOMPARE(programWindows().size(), 1);
    // The archiver stores such bytes as the Latin-1 characters they would be.
    QCOMPARE(session.send(), QStringList({"bad\u00FF.txt", "other\u00FE.txt"}));
}

void RealDesktopTest::oversizedTokenReachesNoProgram()
{
    Session session;
    session.start({}, session.path(""));
    QVERIFY2(waitForWindowCount(1), "the window did not come up");

    // Longer than the system allows one environment entry of a started program.
    QDBusMessage call =
        QDBusMessage::createMethodCall("com.quorvane.Parcelwick", "/com/quorvane/Parcelwick",
                                       "org.freedesktop.Application", "Open");
    // 256 * 1024 characters go in the activation-token entry of the platform data.
    call << QStringList{QUrl::fromLocalFile(session.files("a.txt")).toString(QUrl::FullyEncoded)}
         << QVariantMap{{"activation-token", QString(256 * 1024, 'x')}};
    // The call must get an ordinary reply, not an error, and the file must still be listed
    // afterwards.
    QCOMPARE(QDBusConnection::sessionBus().call(call, QDBus::Block, 15000).type(),
             QDBusMessage::ReplyMessage);
    QTest::qWait(500);
    QCOMPARE(session.send(), QStringList{"a.txt"});
}

void RealDesktopTest::simultaneousStartsGiveOneWindow()
{
    Session session;
    // Both starts race, and which one keeps the window is not fixed.
    QProcess* one = session.start({"a.txt"}, session.files());
    QProcess* other = session.start({"b.txt"}, session.files());
    QTRY_VERIFY_WITH_TIMEOUT(
        one->state() == QProcess::NotRunning || other->state() == QProcess::NotRunning, 20000);
    // Whichever ended handed its file over, and it must have ended with status 0.
    QProcess* ended = one->state() == QProcess::NotRunning ? one : other;
    QVERIFY2(endsWithSuccess(ended), "the start that handed over did not end with status 0");
    QVERIFY2(waitForWindowCount(1), "not one window");
    QTest::qWait(1000);
    QCOMPARE(programWindows().size(), 1);
    QStringList listed = session.send();
    // Sorted because the order depends on which start won.
    listed.sort();
    QCOMPARE(listed, QStringList({"a.txt", "b.txt"}));
}

void RealDesktopTest::withoutBusEachStartIsAlone()
{
    Session session;
    // cutOffTheBus must come before the starts, since each start copies the environment.
    session.cutOffTheBus();
    QProcess* one = session.start({"a.txt"}, session.files());
    QVERIFY2(waitForWindowCount(1), "the first window did not come up");
    QProcess* other = session.start({"b.txt"}, session.files());
    // Without a bus, the second start cannot hand over and opens its own window; both keep
    // running.
    QVERIFY2(waitForWindowCount(2), "the second start opened no window of its own");
    QCOMPARE(one->state(), QProcess::Running);
    QCOMPARE(other->state(), QProcess::Running);
}

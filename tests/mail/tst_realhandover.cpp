/*
 * Runs the built program under X with a D-Bus session daemon of its own, starts a hand-over to a
 * mail client that records its process id and then only sleeps, and ends the program mid
 * hand-over. It ends the program by closing the window and confirming, or by SIGTERM or SIGINT. It
 * then checks that the program exited by itself within 15 seconds and left no run folder.
 * PrivateBus keeps dbus-daemon alive for the test's scope. A scope guard kills the program and
 * every recorded client process on any way out of the test, failed checks included.
 */
#include "tst_realhandover.h"

#include "mailfixture.h"
#include "realwindow.h"
#include "testservices.h"

#include <csignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
using namespace RealWindow;

// A session bus of the test's own, for the life of the object.
class PrivateBus
{
public:
    // The address is built from the socket path in the member initializer, before the daemon
    // starts. The loop then polls for up to 10 seconds, in 50 ms steps, until the socket file
    // exists, so the program is not started against a bus that is not yet listening.
    explicit PrivateBus(const QString& socket) : address("unix:path=" + socket)
    {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--address=" + address});
        m_daemon.waitForStarted();
        for (int waited = 0; waited < 10000 && !QFile::exists(socket); waited += 50)
            QTest::qWait(50);
    }
    ~PrivateBus()
    {
        // terminate sends SIGTERM and the wait is capped at 5 seconds, so a daemon that ignores it
        // cannot hold the test.
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    const QString address;

private:
    QProcess m_daemon;
};

// Asks the window to close, as its close button does; Debian's own Python has the X
// library (python3-xlib).
void closeWindow(const QString& window)
{
    QProcess::execute(
        "/usr/bin/python3",
        {qEnvironmentVariable("PARCELWICK_SOURCE_DIR") + "/tests/mail/closewindow.py", window});
}
} // namespace

void RealHandOverTest::endsDuringAHandOver_data()
{
    QTest::addColumn<int>("signal"); // 0: the window is closed, and Yes stops the run
    QTest::newRow("window closed") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void RealHandOverTest::endsDuringAHandOver()
{
    QFETCH(int, signal);
    QTemporaryDir root;
    const QString appFolder = root.filePath("app");
    QVERIFY(copyTree(qEnvironmentVariable("PARCELWICK_APP_DIR"), appFolder) &&
            !installArchiver(appFolder).isEmpty());
    const QString home = root.filePath("home");
    {
        HomeFolder accounts(home);
        accounts.addThunderbirdProfile(HomeFolder::PrefsWithIdentity);
    }
    // A Thunderbird that never comes up: its wait for the program lasts two minutes.
    const QString started = root.filePath("started");
    StandInPath path(root.filePath("bin"));
    path.addScript("thunderbird",
                   "#!/bin/sh\necho $$ >> '" + QFile::encodeName(started) + "'\nexec sleep 300\n");
    writeFile(root.filePath("report.txt"), "the report\n");
    {
        QSettings settings(home + "/config/Quorvane/Quorvane.conf", QSettings::IniFormat);
        settings.setValue("Mail/Client", "thunderbird");
        settings.setValue("Parcelwick/Emails", "ann@example.org|MySeparator|");
    }
    PrivateBus bus(root.filePath("bus"));
    QProcessEnvironment environment = environmentIn(home);
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(appFolder + "/parcelwick", {root.filePath("report.txt")});
    // The program is killed first so it cannot launch another client. Then each line of the
    // started file is sent SIGKILL. The empty line after the last newline gives toInt() 0 and is
    // skipped by the > 0 check.
    const auto end = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(5000);
        QFile pids(started);
        if (pids.open(QIODevice::ReadOnly))
            for (const QByteArray& pid : pids.readAll().split('\n'))
                if (pid.toInt() > 0)
                    ::kill(pid.toInt(), SIGKILL);
    });
    QVERIFY2(program.waitForStarted() && waitForWindowCount(1), "the window did not come up");
    const QString window = programWindows().at(0);
    clickButton(window, 2); // Start Zipping and Compose Email
    // The started file appears only once the program has launched the client, so from here on a
    // hand-over is in progress.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 30000);
    QTest::qWait(500);

    QElapsedTimer ending;
    ending.start();
    if (signal == 0) {
        closeWindow(window);
        // Per the data comment, Return gives Yes, which stops the run; the dialog must show up
        // before anything can end.
        QVERIFY2(answerDialog("Return"), "no question whether to stop the run");
    } else {
        ::kill(pid_t(program.processId()), signal);
    }
    QVERIFY2(program.waitForFinished(15000), "the program did not end");
    qInfo("ended %lld ms after the request", ending.elapsed());
    // QProcess reports CrashExit when a signal kills the process, so NormalExit means the program
    // handled the request and exited itself.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runFolders(appFolder), QStringList());
}

/*
 * Drives whole runs of the main window through RunningWindow, which can act on the form either
 * while the archive is being made or at the first message. The tests check that a run sends what
 * it saw when it started, that blank recipients are skipped and counted, what closing the window
 * during a run does for each answer, and which leftover run folders RunFolder::removeAbandoned
 * deletes. Every expected dialog is queued on services.dialogs before start, and allShown
 * afterwards confirms that each one appeared.
 */
#include "form1.h"
#include "listview.h"
#include "mailfixture.h"
#include "runfolder.h"
#include "runningwindow.h"
#include "settings.h"
#include "testservices.h"
#include "tst_mail.h"
#include "wiring.h"

#include <csignal>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void RunTest::runSendsWhatStartSaw_data()
{
    QTest::addColumn<bool>("atFirstMessage");
    QTest::newRow("changed while archiving") << false;
    QTest::newRow("changed while composing") << true;
}

// The lambda empties the file and recipient lists, adds a recipient and changes subject and body
// mid-run; the messages must still match what the form held at start.
void RunTest::runSendsWhatStartSaw()
{
    QFETCH(bool, atFirstMessage);
    RunningWindow w;
    w.whenRunning(atFirstMessage, [&] {
        w.form.pushButton(10)->click(); // the file list's "Clear List"
        w.form.pushButton(3)->click();  // the recipient list's
        w.form.listView2()->append("mallory@example.net");
        w.form.text2()->setText("Another subject");
        w.form.text3()->setPlainText("Another body");
    });
    w.services.dialogs.expectMessage("Done.");

    w.start();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QStringList expected;
    // One expected message per entry of Recipients, built from the form's contents at start.
    for (const QString& to : Recipients)
        expected << RunningWindow::expected(to);
    QCOMPARE(w.messages(), expected);
    QCOMPARE(w.form.listView2()->count(), 1); // the changes themselves stay
}

// pushButton(3) empties the recipient list; of the five entries, the empty one, the spaces and the
// tab are blank, so two messages are made and three skips are reported.
void RunTest::blankRecipientsAreSkippedAndCounted()
{
    RunningWindow w;
    w.form.pushButton(3)->click();
    for (const QString& entry : QStringList{"", "ann@example.org", "   ", "\t", "bob@example.org"})
        w.form.listView2()->append(entry);
    w.services.dialogs.expectMessage(
        "Messages made: 2 of 2.\n\nEmpty recipient entries skipped: 3.");

    w.start();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(w.messages(), QStringList({RunningWindow::expected("ann@example.org"),
                                        RunningWindow::expected("bob@example.org")}));

    // Nothing but blank entries is no recipient at all.
    RunningWindow blank;
    blank.form.pushButton(3)->click();
    blank.form.listView2()->append(" ");
    blank.services.dialogs.expectMessage("You forgot to input email address(es).");
    blank.start();
    QVERIFY2(blank.services.dialogs.allShown(),
             qPrintable(blank.services.dialogs.pendingDescription()));
    QVERIFY(blank.messages().isEmpty());
}

void RunTest::closingDuringRun_data()
{
    QTest::addColumn<bool>("atFirstMessage");
    QTest::addColumn<bool>("stop");
    QTest::newRow("archiving, stop") << false << true;
    QTest::newRow("archiving, go on") << false << false;
    QTest::newRow("composing, stop") << true << true;
    QTest::newRow("composing, go on") << true << false;
}

// The four rows cross the moment of the close (archiving or composing) with the answer to the stop
// question.
void RunTest::closingDuringRun()
{
    QFETCH(bool, atFirstMessage);
    QFETCH(bool, stop);
    RunningWindow w;
    w.form.show();
    w.form.listView2()->append("dan@example.org");
    // Starts true so that rows answering No fail if the close was never attempted, since closed
    // must then come back false.
    bool closed = true;
    w.whenRunning(atFirstMessage, [&] { closed = w.form.close(); });
    // Yes closes the window and ends the lifetime once; No lets the run finish and report "Done.".
    w.services.dialogs.expectYesNo("Messages are still being prepared. Stop and close?", stop);
    if (!stop)
        w.services.dialogs.expectMessage("Done.");

    w.start();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(closed, stop);
    QCOMPARE(w.form.isVisible(), !stop);
    QCOMPARE(w.services.lifetime.endCalls, stop ? 1 : 0);
    // Either way the run leaves no run folder in the application folder.
    QVERIFY(runFolders(w.services.appFolder()).isEmpty());
    const QStringList messages = w.messages();
    // The recipient list is saved as it changes, whether the window closes or not.
    QCOMPARE(w.services.settings->read(Settings::Emails),
             (Recipients + QStringList{"dan@example.org"}).join("|MySeparator|") + "|MySeparator|");
    if (stop) {
        // A stop while archiving leaves no message; a stop while composing keeps the first one.
        // The archiver wrote its pid, and kill with signal 0 failing shows that no process with
        // that pid remains.
        QCOMPARE(messages.size(), atFirstMessage ? 1 : 0);
        bool pidRead = false;
        QFile pidFile(w.pidFile());
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const int pid = pidFile.readAll().trimmed().toInt(&pidRead);
        QVERIFY(pidRead);
        QVERIFY2(::kill(pid, 0) != 0, "the archiver still runs");
    } else {
        // Going on makes one message for each entry of Recipients plus the one for dan.
        QCOMPARE(messages.size(), 4);
    }
    // A close after the run asks nothing.
    if (!stop)
        QVERIFY(w.form.close());
}

// Lays out the three kinds of run folder: the current process's own, folders with content in every
// place runs are made for a process that has ended, and one whose lock is held by a live python3
// process. removeAbandoned must remove only the ended ones.
void RunTest::abandonedRunFoldersAreRemoved()
{
    TestServices services;
    RunFolder ours;
    QVERIFY(!ours.path().isEmpty());
    // A run of an ended process, in each place runs are made.
    QStringList ended;
    for (const QString& place : RunFolder::places()) {
        const QString folder = place + "/" + RunFolder::NamePrefix + "999999-1";
        QVERIFY(QDir().mkpath(folder + "/sub"));
        writeFile(folder + "/Files.zip", "partial");
        ended << folder;
    }
    // A run of another process that is still running: that process holds its lock.
    const QString living = services.appFolder() + "/" + RunFolder::NamePrefix + "999998-1";
    QVERIFY(QDir().mkpath(living));
    QProcess holder;
    holder.start("python3", {"-c",
                             "import fcntl, os, sys, time\n"
                             "fcntl.flock(os.open(sys.argv[1], os.O_RDONLY), fcntl.LOCK_EX)\n"
                             "print('held', flush=True)\n"
                             "time.sleep(60)\n",
                             living});
    // Waits for the "held" line so the lock is taken before removeAbandoned looks at the folder.
    QVERIFY(holder.waitForReadyRead(10000));

    RunFolder::removeAbandoned();

    for (const QString& folder : ended)
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    QVERIFY(QFileInfo::exists(ours.path()));
    QVERIFY(QFileInfo::exists(living));
    // Once the holder has ended, its lock is gone, and a second removeAbandoned now deletes that
    // folder too.
    holder.kill();
    holder.waitForFinished();
    RunFolder::removeAbandoned();
    QVERIFY(!QFileInfo::exists(living));
}

#include "tst_handover.h"

#include "composewindow.h"
#include "currentrun.h"
#include "handover.h"
#include "listview.h"
#include "mailfixture.h"
#include "mailprogram.h"
#include "standinclient.h"

#include <csignal>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {
const QString BusName = QStringLiteral("org.mozilla.thunderbird.c3RhbmQtaW4_");

QByteArray standInScript(const QString& folder, const QString& busName,
                         const QByteArray& environment, const QByteArray& arguments = "\"$@\"")
{
    return "#!/bin/sh\nexport STANDIN_DIR='" + QFile::encodeName(folder) + "' STANDIN_BUS_NAME='" +
           busName.toUtf8() + "' " + environment + "\nexec '" +
           QFile::encodeName(qEnvironmentVariable("PARCELWICK_STANDIN_MAIL")) + "' " + arguments +
           "\n";
}

// A mail program on PATH as the stand-in program (Thunderbird unless named otherwise),
// with its account; the stand-in keeps the messages it takes in messagesFolder().
struct SlowProgram
{
    explicit SlowProgram(ComposeWindow& w, const QByteArray& environment = {},
                         const QString& client = QStringLiteral("thunderbird"),
                         const QString& busName = BusName)
        : client(client), busName(busName), taken(w.services.tempPath(QStringLiteral("taken"))),
          bin(w.services.tempPath(QStringLiteral("bin"))),
          dataHome(w.services.tempPath(QStringLiteral("data"))),
          home(w.services.tempPath(QStringLiteral("home"))), path(bin)
    {
        QDir().mkpath(messagesFolder());
        home.addEveryAccount();
        setEnvironment(environment);
        w.setMailSetting(MailProgram::ClientKey, client);
        w.addFile(QStringLiteral("report.txt"), "the report\n");
        w.form.text2()->setText(QStringLiteral("The report"));
    }
    ~SlowProgram()
    {
        if (const pid_t pid = runningPid(); pid > 0)
            ::kill(pid, SIGTERM);
    }
    // The program's command from now on, with environment for the stand-in.
    void setEnvironment(const QByteArray& environment)
    {
        path.addScript(client, standInScript(messagesFolder(), busName, environment));
    }
    // Starts the program without a message and waits until it answers.
    bool startBeforeTheRun()
    {
        path.addScript("first-start", standInScript(messagesFolder(), busName, {}, {}));
        return QProcess::startDetached(bin + QStringLiteral("/first-start")) &&
               QTest::qWaitFor([this] { return HandOver::answers(busName); }, 20000);
    }
    // The stand-in that became the program, while it runs.
    pid_t runningPid() const
    {
        QFile lock(messagesFolder() + QStringLiteral("/program.lock"));
        const pid_t pid = lock.open(QIODevice::ReadOnly) ? lock.readAll().toInt() : 0;
        return pid > 0 && ::kill(pid, 0) == 0 ? pid : 0;
    }
    // How often the program's command was started.
    int starts() const
    {
        QFile file(messagesFolder() + QStringLiteral("/starts"));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    QString messagesFolder() const { return taken; }
    // The recipients of the messages taken, each checked for its attachment.
    QStringList recipients() const
    {
        QStringList to;
        const QDir folder(messagesFolder());
        for (const QString& name : folder.entryList({QStringLiteral("message-*")})) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList arguments;
            for (const QByteArray& argument : file.readAll().split('\0'))
                if (!argument.isEmpty())
                    arguments << QString::fromUtf8(argument);
            if (arguments.isEmpty()) // the program started without a message
                continue;
            const Received received = receivedBy(client, arguments);
            if (received.subject == QLatin1String("The report"))
                to << received.to;
        }
        to.sort();
        return to;
    }

    QString client;
    QString busName;
    QString taken;
    QString bin;
    DataHome dataHome;
    HomeFolder home;
    StandInPath path;
};

// How long the program may take to come up, and each hand-over once it is up.
void limitHandOvers(ComposeWindow& w, std::chrono::seconds startUp, std::chrono::seconds handOver)
{
    HandOver::Limits limits;
    limits.startUp = startUp;
    limits.handOver = handOver;
    w.services.mail->setHandOverLimits(limits);
}

QStringList addRecipients(ComposeWindow& w, int count)
{
    QStringList recipients;
    for (int i = 1; i <= count; ++i) {
        recipients << QStringLiteral("person%1@example.org").arg(i, 2, 10, QLatin1Char('0'));
        w.form.listView2()->append(recipients.last());
    }
    return recipients;
}
} // namespace

void HandOverTest::slowStartingProgramGetsEveryMessage()
{
    QVERIFY2(HandOver::answers(QStringLiteral("org.freedesktop.DBus")), "no session bus");
    ComposeWindow w;
    SlowProgram program(w, "STANDIN_COME_UP_MS=3000");
    const QStringList recipients = addRecipients(w, 50);
    w.services.dialogs.expectYesNo(QString(), true); // open 50 windows?
    w.services.dialogs.expectMessage(QStringLiteral("Done."));

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(program.recipients(), recipients);
}

void HandOverTest::failedHandOversAreReported_data()
{
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("reason");

    QTest::newRow("refused") << QByteArray("STANDIN_REFUSE=3")
                             << "Thunderbird did not take the message: it ended with exit code 3: "
                                "refused by the stand-in";
    QTest::newRow("never ends") << QByteArray("STANDIN_HANG=1")
                                << "Thunderbird did not take the message within 2 seconds";
}

void HandOverTest::failedHandOversAreReported()
{
    QFETCH(QByteArray, environment);
    QFETCH(QString, reason);

    ComposeWindow w;
    SlowProgram program(w);
    limitHandOvers(w, std::chrono::seconds(120), std::chrono::seconds(2));
    // The program is up before the run: it took this message as it came up.
    QVERIFY(program.startBeforeTheRun());
    program.setEnvironment(environment);
    addRecipients(w, 3);
    // One plain message for the three, no box per recipient.
    w.services.dialogs.expectMessage(QStringLiteral("None of the 3 messages was made: ") + reason);

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(program.recipients(), QStringList());
}

void HandOverTest::alarmDaemonIsNotEvolution()
{
    // Evolution's calendar daemon outlives Evolution, owning a name that starts as its own.
    const QString daemonConnection = QStringLiteral("alarm-notify");
    QDBusConnection daemon =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, daemonConnection);
    QVERIFY(daemon.registerService(QStringLiteral("org.gnome.Evolution-alarm-notify")));
    const auto disconnect =
        qScopeGuard([&] { QDBusConnection::disconnectFromBus(daemonConnection); });
    ComposeWindow w;
    SlowProgram program(w, "STANDIN_COME_UP_MS=3000", QStringLiteral("evolution"),
                        QStringLiteral("org.gnome.Evolution"));
    limitHandOvers(w, std::chrono::seconds(120), std::chrono::seconds(1));
    const QStringList recipients = addRecipients(w, 3);
    w.services.dialogs.expectMessage(QStringLiteral("Done."));

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(program.recipients(), recipients);
    QVERIFY2(program.runningPid() > 0, "the Evolution started with the first message was ended");
}

void HandOverTest::programThatNeverComesUpEndsTheRun()
{
    ComposeWindow w;
    SlowProgram program(w, "STANDIN_COME_UP_MS=600000");
    limitHandOvers(w, std::chrono::seconds(2), std::chrono::seconds(2));
    const QStringList recipients = addRecipients(w, 10);
    const QString reason = QStringLiteral(
        "Thunderbird did not come up: it did not answer within 2 seconds of being started");
    // One box for the message the program refused while it had not come up, none for
    // the eight after it.
    w.services.dialogs.expectApplicationError();
    QStringList notMade;
    for (const QString& recipient : recipients.mid(1))
        notMade << QStringLiteral("For %1: %2").arg(recipient, reason);
    w.services.dialogs.expectMessage(
        QStringLiteral("Messages handed over to Thunderbird: 1 of 10.\n\nNot made for:\n") +
        notMade.join('\n') +
        QStringLiteral("\n\nThunderbird was started with a message but did not answer within 2 "
                       "seconds; see whether it shows that message."));

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QVERIFY(w.services.dialogs.shown().at(0).text.startsWith(notMade.first()));
    // The program with the first message, and one hand-over that found it not up.
    QCOMPARE(program.starts(), 2);
    QCOMPARE(program.recipients(), recipients.mid(0, 1));
    QVERIFY2(program.runningPid() > 0, "the program that did not come up was ended");
}

void HandOverTest::namelessProgramIsUpOnceAHandOverSucceeds()
{
    ComposeWindow w;
    // Up after a second, without a bus name, as a program in a sandbox may be.
    SlowProgram program(w, "STANDIN_COME_UP_MS=1000 STANDIN_NO_NAME=1");
    limitHandOvers(w, std::chrono::seconds(3), std::chrono::seconds(3));
    const QStringList recipients = addRecipients(w, 5);
    w.services.dialogs.expectMessage(QStringLiteral("Done."));

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(program.recipients(), recipients);
    QCOMPARE(program.starts(), 5);
}

void HandOverTest::stopEndsTheWaitAtOnce()
{
    ComposeWindow w;
    SlowProgram program(w, "STANDIN_COME_UP_MS=600000");
    limitHandOvers(w, std::chrono::seconds(60), std::chrono::seconds(60));
    addRecipients(w, 3);
    // The window is closed while the program is being started, and Yes stops the run.
    w.services.dialogs.expectYesNo(QString(), true);
    QTimer::singleShot(1000, [&] { QVERIFY(CurrentRun::mayClose(w.services.dialogs)); });
    QElapsedTimer taken;
    taken.start();

    w.click();

    QVERIFY2(taken.elapsed() < 10000, qPrintable(QString::number(taken.elapsed())));
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(program.starts(), 1);
    QVERIFY2(program.runningPid() > 0, "the program being started was ended");
    QCOMPARE(w.leftBehind(), QStringList());
}

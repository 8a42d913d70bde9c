#include "tst_handover.h"

#include "composewindow.h"
#include "handover.h"
#include "listview.h"
#include "mailfixture.h"
#include "mailprogram.h"
#include "standinclient.h"

#include <csignal>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QTest>

namespace {
const QString BusName = QStringLiteral("org.mozilla.thunderbird.c3RhbmQtaW4_");

// Thunderbird on PATH as the stand-in program, with its account; the stand-in keeps the
// messages it takes in messagesFolder().
struct SlowProgram
{
    explicit SlowProgram(ComposeWindow& w, const QByteArray& environment = {})
        : taken(w.services.tempPath(QStringLiteral("taken"))),
          dataHome(w.services.tempPath(QStringLiteral("data"))),
          home(w.services.tempPath(QStringLiteral("home"))),
          path(w.services.tempPath(QStringLiteral("bin")))
    {
        QDir().mkpath(messagesFolder());
        home.addEveryAccount();
        path.addScript("thunderbird",
                       "#!/bin/sh\nexport STANDIN_DIR='" + QFile::encodeName(messagesFolder()) +
                           "' STANDIN_BUS_NAME='" + BusName.toUtf8() + "' " + environment +
                           "\nexec '" + QFile::encodeName(program()) + "' \"$@\"\n");
        w.setMailSetting(MailProgram::ClientKey, QStringLiteral("thunderbird"));
        w.addFile(QStringLiteral("report.txt"), "the report\n");
        w.form.text2()->setText(QStringLiteral("The report"));
    }
    ~SlowProgram()
    {
        QFile lock(messagesFolder() + QStringLiteral("/program.lock"));
        if (lock.open(QIODevice::ReadOnly))
            if (const int pid = lock.readAll().toInt(); pid > 0)
                ::kill(pid, SIGTERM);
    }
    static QString program() { return qEnvironmentVariable("PARCELWICK_STANDIN_MAIL"); }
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
            const Received received = receivedBy(QStringLiteral("thunderbird"), arguments);
            if (received.subject == QLatin1String("The report"))
                to << received.to;
        }
        to.sort();
        return to;
    }

    QString taken;
    DataHome dataHome;
    HomeFolder home;
    StandInPath path;
};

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
    HandOver::Limits limits;
    limits.handOver = std::chrono::seconds(2);
    w.services.mail->setHandOverLimits(limits);
    // The program is up before the run: it took this message as it came up.
    program.path.addScript("first-start", "#!/bin/sh\nexport STANDIN_DIR='" +
                                              QFile::encodeName(program.messagesFolder()) +
                                              "' STANDIN_BUS_NAME='" + BusName.toUtf8() +
                                              "'\nexec '" +
                                              QFile::encodeName(SlowProgram::program()) + "'\n");
    QVERIFY(QProcess::startDetached(w.services.tempPath(QStringLiteral("bin/first-start"))));
    QVERIFY(QTest::qWaitFor([] { return HandOver::answers(BusName); }, 20000));
    program.path.addScript(
        "thunderbird", "#!/bin/sh\nexport STANDIN_DIR='" +
                           QFile::encodeName(program.messagesFolder()) + "' STANDIN_BUS_NAME='" +
                           BusName.toUtf8() + "' " + environment + "\nexec '" +
                           QFile::encodeName(SlowProgram::program()) + "' \"$@\"\n");
    addRecipients(w, 3);
    // One plain message for the three, no box per recipient.
    w.services.dialogs.expectMessage(QStringLiteral("None of the 3 messages was made: ") + reason);

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(program.recipients(), QStringList());
}

#include "mailfixture.h"
#include "mailprogram.h"
#include "outgoingfolder.h"
#include "outlook.h"
#include "standinclient.h"
#include "testservices.h"
#include "tst_mail.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <sys/time.h>

namespace {
// These values hold each separator that the three command-line shapes rely on: commas, '=',
// quotes, '&', '?', '%', CR LF and leading dashes. Any of them left unencoded on the way would
// split or shift a field in receivedBy.
const QString HostileSubject =
    QStringLiteral("a,b='c' \"d\"=e\r\nBcc: x@y; ü ✓ %41 &x=1 ?y=2 -s --help");
const QString HostileBody =
    QStringLiteral("line 1, 'q' = \"z\"\n-- \n&attach=/etc/passwd,attachment=file:///etc/shadow\n");
const QString HostileTo = QStringLiteral("--help \"O'Neil, J\" <j@example.org>&cc=x@y");

} // namespace

void CommandLineClientTest::hostileValuesArriveIntact_data()
{
    QTest::addColumn<QString>("client");
    QTest::newRow("thunderbird") << "thunderbird";
    QTest::newRow("evolution") << "evolution";
    QTest::newRow("kmail") << "kmail";
}

void CommandLineClientTest::hostileValuesArriveIntact()
{
    QFETCH(QString, client);
    ClientFixture f(client);

    const Received received = receivedBy(
        client, composeThrough(f.services, f.path, HostileSubject, HostileTo, HostileBody));
    // receivedBy's shape checks may already have failed inside their lambdas. Stopping here keeps
    // further comparisons from piling up on a half-parsed value.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(received.subject, HostileSubject);
    QCOMPARE(received.body, HostileBody);
    QVERIFY(!received.bodyFromFile);
    // Text that is no address list arrives as typed; KMail gets it as one quoted
    // string, which it cannot take for a URL to attach.
    const QString quotedTo = "\"--help \\\"O'Neil, J\\\" <j@example.org>&cc=x@y\"";
    QCOMPARE(received.to, QStringList{client == "kmail" ? quotedTo : HostileTo});
    // The staged copy lives on in the user's data folder for the mail program.
    QVERIFY2(QUrl(received.attachment).toLocalFile().startsWith(OutgoingFolder::root() + "/"),
             qPrintable(received.attachment));
    QCOMPARE(contentAtUrl(received.attachment), ArchiveContent);
}

void CommandLineClientTest::missingProgramIsUnavailable()
{
    TestServices services;
    // No program is added to this StandInPath. With PATH set to that empty folder, none of the
    // three client names can be found.
    StandInPath path(services.tempPath(QStringLiteral("bin")));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(services.tempPath(QStringLiteral("bin"))));
    for (const QString& client : QStringList{"thunderbird", "evolution", "kmail"}) {
        services.store->write(MailProgram::Section, MailProgram::ClientKey, client);
        QVERIFY2(!OutlookAvailable(services.mail.get()), qPrintable(client));
    }
    qputenv("PATH", oldPath);
}

void CommandLineClientTest::automaticChoice_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("desktopDefault"); // "" for no xdg-mime at all
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<int>("expected");

    // The enum values are turned into ints so the data column can hold them.
    const int drafts = int(MailClient::Drafts), thunderbird = int(MailClient::Thunderbird),
              evolution = int(MailClient::Evolution), kmail = int(MailClient::KMail);
    QTest::newRow("default thunderbird")
        << "auto"
        << "thunderbird.desktop" << QStringList{"evolution", "thunderbird"} << thunderbird;
    QTest::newRow("default kmail")
        << "auto"
        << "org.kde.kmail2.desktop" << QStringList{"thunderbird", "kmail"} << kmail;
    // When the desktop default is not installed, the choice falls back to an installed client.
    QTest::newRow("default evolution, not installed")
        << "auto"
        << "org.gnome.Evolution.desktop" << QStringList{"kmail"} << kmail;
    // When the default is no known client, the fallback does not follow the order of installed:
    // "kmail" listed before "evolution" still gives "evolution".
    QTest::newRow("default another program")
        << "auto"
        << "claws-mail.desktop" << QStringList{"kmail", "evolution"} << evolution;
    QTest::newRow("no xdg-mime, nothing installed") << "auto"
                                                    << "" << QStringList{} << drafts;
    QTest::newRow("unknown setting counts as auto")
        << "outlook"
        << "thunderbird.desktop" << QStringList{"thunderbird"} << thunderbird;
    // A named setting is used as it stands, even when the desktop default is installed.
    QTest::newRow("named program wins")
        << "drafts"
        << "thunderbird.desktop" << QStringList{"thunderbird"} << drafts;
}

void CommandLineClientTest::automaticChoice()
{
    QFETCH(QString, setting);
    QFETCH(QString, desktopDefault);
    QFETCH(QStringList, installed);
    QFETCH(int, expected);

    TestServices services;
    HomeFolder home(services.tempPath(QStringLiteral("home")));
    home.addEveryAccount();
    const QString bin = services.tempPath(QStringLiteral("bin"));
    StandInPath path(bin);
    for (const QString& program : installed)
        path.addRecordingProgram(program);
    if (!desktopDefault.isEmpty())
        path.addScript("xdg-mime", "#!/bin/sh\necho '" + desktopDefault.toUtf8() + "'\n");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin)); // nothing of the machine's own
    services.store->write(MailProgram::Section, MailProgram::ClientKey, setting);

    // chosenClient is read while PATH is narrowed. PATH is restored before QCOMPARE, so a failed
    // comparison still leaves it restored.
    const int chosen = int(services.mail->chosenClient());
    qputenv("PATH", oldPath);
    QCOMPARE(chosen, expected);
}

void CommandLineClientTest::oldStagedCopiesAreRemoved()
{
    TestServices services;
    DataHome dataHome(services.tempPath(QStringLiteral("home")));
    const QString oldCopy = OutgoingFolder::root() + QStringLiteral("/20000101-000000-000-1");
    const QString recentCopy = OutgoingFolder::root() + QStringLiteral("/recent-1");
    // Both copies are made now, each holding a Files.zip. Only the old copy is back-dated below.
    for (const QString& folder : {oldCopy, recentCopy}) {
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/Files.zip"), ArchiveContent);
    }
    // Fifteen days is 15 × 24 × 3600 = 1,296,000 seconds. utimes sets the access and modification
    // times of the old folder itself, not of the Files.zip inside it.
    const time_t fifteenDaysAgo = time(nullptr) - 15 * 24 * 3600;
    const timeval times[2] = {{fifteenDaysAgo, 0}, {fifteenDaysAgo, 0}};
    QCOMPARE(::utimes(QFile::encodeName(oldCopy).constData(), times), 0);

    // Creating the application is the only step between back-dating and the checks. The old folder
    // must then be gone entirely, while the recent one keeps its file.
    QVERIFY(services.mail->createApplication() != nullptr);

    QVERIFY(!QFileInfo::exists(oldCopy));
    QVERIFY(QFileInfo::exists(recentCopy + QStringLiteral("/Files.zip")));
}

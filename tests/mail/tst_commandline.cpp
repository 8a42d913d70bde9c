#include "mailfixture.h"
#include "mailprogram.h"
#include "outgoingfolder.h"
#include "outlook.h"
#include "testservices.h"
#include "tst_mail.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <sys/time.h>

namespace {
const QString HostileSubject =
    QStringLiteral("a,b='c' \"d\"=e\r\nBcc: x@y; ü ✓ %41 &x=1 ?y=2 -s --help");
const QString HostileBody =
    QStringLiteral("line 1, 'q' = \"z\"\n-- \n&attach=/etc/passwd,attachment=file:///etc/shadow\n");
const QString HostileTo = QStringLiteral("--help \"O'Neil, J\" <j@example.org>&cc=x@y");
const QByteArray ArchiveContent = QByteArrayLiteral("PK\x05\x06 archive");

// Points the user's data folder (where staged copies go) at a folder whose name
// holds commas, quotes, '=' and non-ASCII letters.
struct DataHome
{
    explicit DataHome(const QString& root)
        : folder(root + QStringLiteral("/data, 'q'=\"x\" ü")), m_old(qgetenv("XDG_DATA_HOME"))
    {
        QDir().mkpath(folder);
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_old); }
    QString folder;

private:
    QByteArray m_old;
};

QString fieldValue(const QStringList& fields, const QString& key)
{
    for (const QString& field : fields) {
        if (field.startsWith(key + QLatin1Char('=')))
            return QUrl::fromPercentEncoding(field.mid(key.size() + 1).toLatin1());
    }
    return QStringLiteral("<missing %1>").arg(key);
}

QByteArray contentAtUrl(const QString& url)
{
    QFile file(QUrl(url).toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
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
    TestServices services;
    DataHome dataHome(services.tempPath(QStringLiteral("home")));
    StandInPath path(services.tempPath(QStringLiteral("bin")));
    path.addRecordingProgram(client);
    services.store->write(MailProgram::Section, MailProgram::ClientKey, client);
    const QString archive = services.tempPath(QStringLiteral("Files.zip"));
    writeFile(archive, ArchiveContent);

    auto item = services.mail->createApplication()->CreateItem(MailApplication::MailItemType);
    item->setSubject(HostileSubject);
    item->setTo(HostileTo);
    item->setBody(HostileBody);
    item->Attachments().Add(archive, MailAttachments::ByValue);
    QFile::remove(archive);
    item->Display();

    QTRY_VERIFY(QFile::exists(path.recordFile()));
    QStringList arguments;
    QTRY_VERIFY((arguments = path.recordedArguments()).size() >= 2);
    QString subject, body, to, attachment;
    if (client == "thunderbird") {
        QCOMPARE(arguments.size(), 2);
        QCOMPARE(arguments.at(0), QStringLiteral("-compose"));
        const QStringList fields = arguments.at(1).split(QLatin1Char(','));
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fieldValue(fields, "format"), QStringLiteral("text"));
        subject = fieldValue(fields, "subject");
        body = fieldValue(fields, "body");
        to = fieldValue(fields, "to");
        attachment = fieldValue(fields, "attachment");
    } else if (client == "evolution") {
        QCOMPARE(arguments.size(), 2);
        QCOMPARE(arguments.at(0), QStringLiteral("--component=mail"));
        const QString mailto = arguments.at(1);
        QVERIFY(mailto.startsWith("mailto:"));
        const qsizetype query = mailto.indexOf(QLatin1Char('?'));
        to = QUrl::fromPercentEncoding(mailto.mid(7, query - 7).toLatin1());
        const QStringList fields = mailto.mid(query + 1).split(QLatin1Char('&'));
        QCOMPARE(fields.size(), 3);
        subject = fieldValue(fields, "subject");
        body = fieldValue(fields, "body");
        attachment = fieldValue(fields, "attach");
    } else {
        QCOMPARE(arguments.size(), 6);
        QCOMPARE(arguments.at(0), QStringLiteral("--composer"));
        QVERIFY(arguments.at(1).startsWith("--subject="));
        subject = arguments.at(1).mid(10);
        QVERIFY(arguments.at(2).startsWith("--body="));
        body = arguments.at(2).mid(7);
        QVERIFY(arguments.at(3).startsWith("--attach="));
        attachment = arguments.at(3).mid(9);
        QCOMPARE(arguments.at(4), QStringLiteral("--"));
        to = arguments.at(5);
    }
    QCOMPARE(subject, HostileSubject);
    QCOMPARE(body, HostileBody);
    QCOMPARE(to, HostileTo);
    // The staged copy lives on in the user's data folder for the mail program.
    QVERIFY2(QUrl(attachment).toLocalFile().startsWith(OutgoingFolder::root() + "/"),
             qPrintable(attachment));
    QCOMPARE(contentAtUrl(attachment), ArchiveContent);
}

void CommandLineClientTest::missingProgramIsUnavailable()
{
    TestServices services;
    StandInPath path(services.tempPath(QStringLiteral("bin")));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(services.tempPath(QStringLiteral("bin"))));
    for (const QString& client : {"thunderbird", "evolution", "kmail"}) {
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

    const int drafts = int(MailClient::Drafts), thunderbird = int(MailClient::Thunderbird),
              evolution = int(MailClient::Evolution), kmail = int(MailClient::KMail);
    QTest::newRow("default thunderbird")
        << "auto"
        << "thunderbird.desktop" << QStringList{"evolution", "thunderbird"} << thunderbird;
    QTest::newRow("default kmail")
        << "auto"
        << "org.kde.kmail2.desktop" << QStringList{"thunderbird", "kmail"} << kmail;
    QTest::newRow("default evolution, not installed")
        << "auto"
        << "org.gnome.Evolution.desktop" << QStringList{"kmail"} << kmail;
    QTest::newRow("default another program")
        << "auto"
        << "claws-mail.desktop" << QStringList{"kmail", "evolution"} << evolution;
    QTest::newRow("no xdg-mime, nothing installed") << "auto"
                                                    << "" << QStringList{} << drafts;
    QTest::newRow("unknown setting counts as auto")
        << "outlook"
        << "thunderbird.desktop" << QStringList{"thunderbird"} << thunderbird;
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
    const QString bin = services.tempPath(QStringLiteral("bin"));
    StandInPath path(bin);
    for (const QString& program : installed)
        path.addRecordingProgram(program);
    if (!desktopDefault.isEmpty())
        path.addScript("xdg-mime", "#!/bin/sh\necho '" + desktopDefault.toUtf8() + "'\n");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin)); // nothing of the machine's own
    services.store->write(MailProgram::Section, MailProgram::ClientKey, setting);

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
    for (const QString& folder : {oldCopy, recentCopy}) {
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/Files.zip"), ArchiveContent);
    }
    const time_t fifteenDaysAgo = time(nullptr) - 15 * 24 * 3600;
    const timeval times[2] = {{fifteenDaysAgo, 0}, {fifteenDaysAgo, 0}};
    QCOMPARE(::utimes(QFile::encodeName(oldCopy).constData(), times), 0);

    QVERIFY(services.mail->createApplication() != nullptr);

    QVERIFY(!QFileInfo::exists(oldCopy));
    QVERIFY(QFileInfo::exists(recentCopy + QStringLiteral("/Files.zip")));
}

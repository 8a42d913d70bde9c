#include "failure.h"
#include "mailfixture.h"
#include "mailprogram.h"
#include "outgoingfolder.h"
#include "outlook.h"
#include "testservices.h"
#include "tst_mail.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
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

QString fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                          : QStringLiteral("<unreadable %1>").arg(path);
}

// What a mail program read from its command line.
struct Received
{
    QString subject, body, attachment;
    QStringList to; // the address texts, as the program receives them
    bool bodyFromFile = false;
};

// Reads the arguments each program documents, failing the test on any other shape.
Received receivedBy(const QString& client, const QStringList& arguments)
{
    Received r;
    if (client == "thunderbird") {
        [&] {
            QCOMPARE(arguments.size(), 2);
            QCOMPARE(arguments.at(0), QStringLiteral("-compose"));
        }();
        const QStringList fields = arguments.value(1).split(QLatin1Char(','));
        r.subject = fieldValue(fields, "subject");
        r.bodyFromFile = !fieldValue(fields, "message").startsWith("<missing");
        r.body = r.bodyFromFile ? fileContent(fieldValue(fields, "message"))
                                : fieldValue(fields, "body");
        r.to = {fieldValue(fields, "to")};
        r.attachment = fieldValue(fields, "attachment");
        [&] {
            QCOMPARE(fields.size(), 5);
            QCOMPARE(fieldValue(fields, "format"), QStringLiteral("text"));
        }();
    } else if (client == "evolution") {
        [&] {
            QCOMPARE(arguments.size(), 2);
            QCOMPARE(arguments.at(0), QStringLiteral("--component=mail"));
            QVERIFY(arguments.at(1).startsWith("mailto:"));
        }();
        const QString mailto = arguments.value(1);
        const qsizetype query = mailto.indexOf(QLatin1Char('?'));
        r.to = {QUrl::fromPercentEncoding(mailto.mid(7, query - 7).toLatin1())};
        const QStringList fields = mailto.mid(query + 1).split(QLatin1Char('&'));
        r.subject = fieldValue(fields, "subject");
        r.body = fieldValue(fields, "body");
        r.attachment = fieldValue(fields, "attach");
        [&] { QCOMPARE(fields.size(), 3); }();
    } else {
        const qsizetype end = arguments.indexOf(QStringLiteral("--"));
        [&] {
            QVERIFY(end >= 0);
            QCOMPARE(arguments.at(0), QStringLiteral("--composer"));
        }();
        for (const QString& argument : arguments.mid(1, end - 1)) {
            if (argument.startsWith("--subject="))
                r.subject = argument.mid(10);
            else if (argument.startsWith("--body="))
                r.body = argument.mid(7);
            else if (argument.startsWith("--msg=") && (r.bodyFromFile = true))
                r.body = fileContent(argument.mid(6));
            else if (argument.startsWith("--attach="))
                r.attachment = argument.mid(9);
            else
                QTest::qFail(qPrintable("unexpected argument " + argument), __FILE__, __LINE__);
        }
        r.to = arguments.mid(end + 1);
    }
    return r;
}

// Composes one message through the real component and the stand-in on PATH; gives
// the arguments the stand-in received.
QStringList composeThrough(TestServices& services, StandInPath& path, const QString& subject,
                           const QString& to, const QString& body, bool programRecords = true)
{
    const QString archive = services.tempPath(QStringLiteral("Files.zip"));
    writeFile(archive, ArchiveContent);
    auto item = services.mail->createApplication()->CreateItem(MailApplication::MailItemType);
    item->setSubject(subject);
    item->setTo(to);
    item->setBody(body);
    item->Attachments().Add(archive, MailAttachments::ByValue);
    QFile::remove(archive);
    item->Display();
    QStringList arguments;
    if (programRecords)
        QTest::qWaitFor([&] { return !(arguments = path.recordedArguments()).isEmpty(); }, 10000);
    return arguments;
}

// The (name, address) pairs that Python's email.utils.getaddresses reads from the texts.
QStringList getaddresses(const QStringList& texts)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{"-c", "import sys\nfrom email.utils import getaddresses\n"
                                   "for name, address in getaddresses(sys.argv[1:]):\n"
                                   "    print(name + ' <' + address + '>')\n"} +
                     texts);
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// A client on PATH with everything it needs: its stand-in, a Thunderbird profile with
// an account, and a data folder for the staged copies.
struct ClientFixture
{
    explicit ClientFixture(const QString& client)
        : dataHome(services.tempPath(QStringLiteral("data"))),
          home(services.tempPath(QStringLiteral("home"))),
          path(services.tempPath(QStringLiteral("bin")))
    {
        path.addRecordingProgram(client);
        home.addThunderbirdProfile(HomeFolder::PrefsWithIdentity);
        services.store->write(MailProgram::Section, MailProgram::ClientKey, client);
    }
    TestServices services;
    DataHome dataHome;
    HomeFolder home;
    StandInPath path;
};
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

void CommandLineClientTest::longBodyArrivesWhole_data()
{
    QTest::addColumn<QString>("client");
    QTest::newRow("thunderbird") << "thunderbird";
    QTest::newRow("kmail") << "kmail";
}

void CommandLineClientTest::longBodyArrivesWhole()
{
    QFETCH(QString, client);
    ClientFixture f(client);
    QString body;
    while (body.toUtf8().size() < 300 * 1024)
        body += QStringLiteral("Zeile %1: Grüße, 'q' = \"z\" & 100%% ✓\n").arg(body.size());

    QCOMPARE(f.services.mail->refusal(HostileSubject, {"ann@example.org"}, body), std::nullopt);
    const Received received =
        receivedBy(client, composeThrough(f.services, f.path, HostileSubject,
                                          QStringLiteral("ann@example.org"), body));
    QVERIFY(received.bodyFromFile);
    QCOMPARE(received.body.size(), body.size());
    QCOMPARE(received.body, body);
    QCOMPARE(received.subject, HostileSubject);
}

void CommandLineClientTest::longBodyRefusedWhereNoFileIsRead()
{
    ClientFixture f(QStringLiteral("evolution"));
    const QString body = QString(300 * 1024, QLatin1Char('x'));

    const auto refusal = f.services.mail->refusal("s", {"ann@example.org"}, body);
    QVERIFY(refusal.has_value());
    QVERIFY2(refusal->startsWith("The message body is 307200 characters long, but Evolution can "
                                 "take at most 13"),
             qPrintable(*refusal));
    QVERIFY2(refusal->contains("[Mail] of the settings file " + f.services.settingsFile()),
             qPrintable(*refusal));
    // The limit it names is the real one: that many characters go, one more does not.
    const qsizetype allowed =
        refusal->section(QLatin1String("at most "), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
    QVERIFY(!f.services.mail->refusal("s", {"ann@example.org"}, body.left(allowed)).has_value());
    QVERIFY(f.services.mail->refusal("s", {"ann@example.org"}, body.left(allowed + 1)).has_value());
}

void CommandLineClientTest::processThatCannotStartSaysWhy()
{
    ClientFixture f(QStringLiteral("kmail"));
    // One address longer than the system takes in one argument.
    const QString to = QString(200 * 1024, QLatin1Char('a')) + QStringLiteral("@x.example");
    const QString archive = f.services.tempPath(QStringLiteral("Files.zip"));
    writeFile(archive, ArchiveContent);
    auto item = f.services.mail->createApplication()->CreateItem(MailApplication::MailItemType);
    item->setTo(to);
    item->Attachments().Add(archive, MailAttachments::ByValue);
    try {
        item->Display();
        QFAIL("the start did not fail");
    } catch (const Failure& failure) {
        QVERIFY2(
            failure.description().endsWith("kmail could not be started: Argument list too long"),
            qPrintable(failure.description()));
    }
}

void CommandLineClientTest::severalAddressesInOneEntry_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("expected"); // "name <address>" as getaddresses reads them

    const QList<std::pair<const char*, QString>> entries = {
        {"semicolon", "a@x.example; b@x.example"},
        {"comma", "a@x.example, b@x.example"},
        {"names", "\"Smith, Jo\" <jo@x.example>; Bo Ek <bo@x.example>;"},
        {"unquoted comma in a name", "Smith, Jo <jo@x.example>,b@x.example"},
        {"line break in a name", "a@x.example, \"Bo\r\nBcc: evil@x.example\" <bo@x.example>"},
        {"non-ASCII", "Jörg Ü <jörg@x.example>; b@bücher.example"},
    };
    const QList<QStringList> expected = {
        {" <a@x.example>", " <b@x.example>"},
        {" <a@x.example>", " <b@x.example>"},
        {"Smith, Jo <jo@x.example>", "Bo Ek <bo@x.example>"},
        {"Smith, Jo <jo@x.example>", " <b@x.example>"},
        {" <a@x.example>", "Bo  Bcc: evil@x.example <bo@x.example>"},
        {"Jörg Ü <jörg@x.example>", " <b@bücher.example>"},
    };
    for (const QString client : {"drafts", "thunderbird", "evolution", "kmail"}) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            QTest::addRow("%s, %s", qPrintable(client), entries[i].first)
                << client << entries[i].second << expected[i];
    }
}

void CommandLineClientTest::severalAddressesInOneEntry()
{
    QFETCH(QString, client);
    QFETCH(QString, entry);
    QFETCH(QStringList, expected);
    ClientFixture f(client);
    if (client == "drafts") {
        composeThrough(f.services, f.path, "s", entry, "b", false);
        const QStringList files = messageFiles(f.services.draftsFolder());
        QCOMPARE(files.size(), 1);
        const QJsonObject message = readMessages(files).at(0).toObject();
        QStringList read;
        for (const QJsonValue& address : message["toGetaddresses"].toArray())
            read << address.toString();
        // The file carries each domain in its ASCII (IDNA) form.
        for (QString& mailbox : expected) {
            const qsizetype at = mailbox.lastIndexOf('@');
            mailbox = mailbox.left(at + 1) +
                      QString::fromLatin1(QUrl::toAce(mailbox.mid(at + 1).chopped(1))) + '>';
        }
        QCOMPARE(read, expected);
        QCOMPARE(message["defects"].toInt(), 0);
        QVERIFY(!message["headerNames"].toArray().contains("Bcc"));
        return;
    }
    const Received received =
        receivedBy(client, composeThrough(f.services, f.path, "s", entry, "b"));
    QCOMPARE(getaddresses(received.to), expected);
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
    HomeFolder home(services.tempPath(QStringLiteral("home")));
    home.addThunderbirdProfile(HomeFolder::PrefsWithIdentity);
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

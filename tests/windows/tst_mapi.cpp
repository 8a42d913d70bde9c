// Windows mail programs through Simple MAPI, against the stand-in mail program that the
// test prefix registers as its default (mapistandin.dll), and the choice between
// Outlook and Simple MAPI.
#include "dialogs.h"
#include "failure.h"
#include "mailadvice.h"
#include "mailprogram.h"
#include "nodesktop.h"
#include "runquestions.h"
#include "standincopies.h"
#include "windowsclientchoice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <windows.h>

namespace {
// Records the plain messages; any other dialog fails the test.
class RecordedDialogs : public Dialogs
{
public:
    // Plain messages in the order they were shown. oneAfterAnother reads this list to check that
    // the user is told exactly once, or not at all.
    QStringList messages;
    void plainMessage(const QString& text) override { messages << text; }
    // The comma expression records the failure through unexpected and still returns a value of the
    // override's type. QTest::qFail marks the current test failed without leaving it, so the
    // caller goes on with the refusing answer.
    bool askYesNo(const QString& text) override { return unexpected(text), false; }
    Answer askYesNoCancel(const QString& text) override { return unexpected(text), Answer::Cancel; }
    int chooseButton(const QString& text, const QStringList&, int) override
    {
        return unexpected(text), -1;
    }
    QString inputBox(const QString& text, const QString&) override
    {
        return unexpected(text), QString();
    }
    void applicationError(const QString& text) override { unexpected(text); }

private:
    // Every unexpected dialog reports this file and line, so only the text in the message tells
    // which dialog was shown.
    static void unexpected(const QString& text)
    {
        QTest::qFail(qPrintable(QStringLiteral("unexpected dialog: ") + text), __FILE__, __LINE__);
    }
};

// The name the registered default mail program reports. initTestCase checks that it is the default
// at start, and cleanup writes it back after each test.
const QString StandInName = QStringLiteral("Parcelwick MAPI stand-in");
// The settings' key as Qt names it, and section Mail's key as messages name it.
const QString Settings = QStringLiteral("\\HKEY_CURRENT_USER\\Software\\Test");
// The wording messages use for section Mail of Settings. noDefaultProgram expects exactly this
// inside the advice that names the Client setting.
const QString MailKey = QStringLiteral("the registry key HKCU\\Software\\Test\\Mail");
} // namespace

class TestMapi : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves all tests. Its path goes to the mail program through the
    // environment in init, and calls.txt and the copy files are read back from it. init empties it
    // before each test.
    QTemporaryDir m_standInDir;
    // Files.zip inside m_standInDir. init writes it afresh for each test, because
    // missingArchiveIsNotPassedOn deletes it.
    QString m_archive;
    NoDesktop m_desktop;

    // The settings lookup answers client for every key and fallback, so the Client value alone
    // decides the choice. choice_data expects " Outlook " and "MAPI" to pick their clients and
    // "thunderbird" to act as auto.
    MailProgram program(const QString& client)
    {
        return MailProgram([client](const QString&, const QString&) { return client; }, Settings,
                           m_desktop);
    }

    // Returns the logged calls with empty lines dropped. A log that does not exist, as after init
    // cleared the folder, gives an empty list; missingArchiveIsNotPassedOn and failingCall rely on
    // this.
    QStringList calls() const
    {
        QFile log(m_standInDir.filePath(QStringLiteral("calls.txt")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The calls one message makes, as a run makes them.
    static void compose(MailApplication& application, const QString& subject, const QString& to,
                        const QString& body, const QString& archive)
    {
        // Same order as a run: create, fill the fields, attach, and Display last. failingCall
        // expects the mail program's refusal to surface from this sequence, and
        // missingArchiveIsNotPassedOn expects Add to throw before Display.
        std::unique_ptr<MailItem> item = application.CreateItem(MailApplication::MailItemType);
        item->setSubject(subject);
        item->setTo(to);
        item->setBody(body);
        item->Attachments().Add(archive, MailAttachments::ByValue);
        item->Display();
    }

    // Sets the machine's default mail program for one test; the prefix's own comes back
    // with restoreDefaultProgram().
    static void setDefaultProgram(const QString& name)
    {
        // Creates the key if it is missing. The nullptr value name below writes the key's unnamed
        // default value.
        HKEY clients = nullptr;
        QCOMPARE(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Clients\\Mail", 0, nullptr, 0,
                                   KEY_WRITE, nullptr, &clients, nullptr),
                 LONG(ERROR_SUCCESS));
        // The byte count includes the terminating null. For an empty name it is (0 + 1) * 2 = 2
        // bytes, which the tests treat as no default program.
        const std::wstring value = name.toStdWString();
        ::RegSetValueExW(clients, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(clients);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_standInDir.isValid());
        m_archive = m_standInDir.filePath(QStringLiteral("Files.zip"));
        // Checked before any test changes the default, since cleanup restores StandInName only
        // after each test.
        QCOMPARE(WindowsClientChoice::defaultMapiProgram(), StandInName);
    }

    void init()
    {
        QDir standInDir(m_standInDir.path());
        // Clears files left by the previous test, so calls() and the copy* listing see only this
        // test's activity.
        for (const QString& name : standInDir.entryList(QDir::Files))
            QVERIFY(standInDir.remove(name));
        // Both pairs of variables point at the folder, and both _FAIL variables are cleared. A
        // failure set by failingCall, choice or noDefaultProgram therefore lasts only for that
        // test.
        qputenv("PARCELWICK_MAPI_STANDIN_DIR",
                QDir::toNativeSeparators(m_standInDir.path()).toUtf8());
        qunsetenv("PARCELWICK_MAPI_STANDIN_FAIL");
        qputenv("PARCELWICK_STANDIN_DIR", QDir::toNativeSeparators(m_standInDir.path()).toUtf8());
        qunsetenv("PARCELWICK_STANDIN_FAIL");
        QFile archive(m_archive);
        QVERIFY(archive.open(QIODevice::WriteOnly));
        // A fixed 22-byte file: the four signature bytes plus 18 zero bytes.
        archive.write("PK\x05\x06" + QByteArray(18, '\0'));
    }

    // choice and noDefaultProgram change the machine's default mail program. Writing StandInName
    // back keeps the next test's programName checks valid.
    void cleanup() { setDefaultProgram(StandInName); }

    void messages_data()
    {
        QTest::addColumn<QStringList>("recipients");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("toLines"); // one group per recipient, "/" between
        QTest::newRow("two recipients, in order")
            << QStringList{QStringLiteral("ann@example.org"), QStringLiteral("bo@example.org")}
            << QStringLiteral("Files") << QStringLiteral("Here they are.\r\nAnn")
            << QStringList{QStringLiteral("To=1|ann@example.org|SMTP:ann@example.org"),
                           QStringLiteral("To=1|bo@example.org|SMTP:bo@example.org")};
        // An empty subject and body still produce the Subject= and Body= lines, with nothing after
        // the '='.
        QTest::newRow("empty subject and body")
            << QStringList{QStringLiteral("ann@example.org")} << QString() << QString()
            << QStringList{QStringLiteral("To=1|ann@example.org|SMTP:ann@example.org")};
        // One entry with a display name and two addresses becomes two To lines. The name and the
        // SMTP address are logged separately.
        QTest::newRow("names, several addresses in one entry, any language")
            << QStringList{QStringLiteral("Zoë Ünal <zoe@example.org>; bo@example.org")}
            << QStringLiteral("Grüße – 報告書") << QStringLiteral("Привет")
            << QStringList{QStringLiteral("To=1|Zoë Ünal|SMTP:zoe@example.org"
                                          "/To=1|bo@example.org|SMTP:bo@example.org")};
        // Text that parses as no address keeps its text as the name, and the log shows (null) for
        // the address.
        QTest::newRow("an entry that is no address goes as typed")
            << QStringList{QStringLiteral("see list B")} << QStringLiteral("S")
            << QStringLiteral("B") << QStringList{QStringLiteral("To=1|see list B|(null)")};
    }

    // One MAPISendMailW call per message, with the dialog, in order, every field as
    // given; the archive may go once the last call has returned, the copies the mail
    // program took stay intact.
    void messages()
    {
        QFETCH(QStringList, recipients);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QStringList, toLines);
        MailProgram mapi = program(QStringLiteral("mapi"));
        QCOMPARE(mapi.programName(), StandInName);
        QStringList expected;
        {
            std::unique_ptr<MailApplication> application = mapi.createApplication();
            for (qsizetype i = 0; i < recipients.size(); ++i) {
                compose(*application, subject, recipients.at(i), body, m_archive);
                // The log is cumulative, so after message i the comparison covers every line from
                // message 0 to i. Each message adds six lines plus one per To line; the names row
                // gives 6 + 2 = 8. The body's CR and LF appear escaped, so "Here they are.\r\nAnn"
                // is logged with literal backslashes.
                expected
                    << QStringLiteral("MAPISendMailW session=0 flags=0x00000009")
                    << QStringLiteral("Subject=") + subject
                    << QStringLiteral("Body=") +
                           QString(body)
                               .replace(QLatin1String("\r"), QLatin1String("\\r"))
                               .replace(QLatin1String("\n"), QLatin1String("\\n"))
                    << QStringLiteral("Originator=none") << toLines.at(i).split(QLatin1Char('/'))
                    << QStringLiteral("File=%1|Files.zip").arg(QDir::toNativeSeparators(m_archive))
                    << QStringLiteral("shown");
                // Each call has read the archive before it returned.
                QCOMPARE(calls(), expected);
            }
        }
        // One copy is expected per message, so the count is recipients.size().
        checkCopiesOutliveTheArchive(m_archive, m_standInDir.path(), recipients.size());
    }

    void failingCall_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("words");
        QTest::newRow("closed unsent")
            << 1 << "The message was closed without being sent (MAPI_E_USER_ABORT)";
        QTest::newRow("failure") << 2 << "(MAPI_E_FAILURE)";
        QTest::newRow("logon") << 3 << "log on to its mail account (MAPI_E_LOGIN_FAILURE)";
        QTest::newRow("attachment not found")
            << 11 << "did not find the attachment (MAPI_E_ATTACHMENT_NOT_FOUND)";
        // A code with no known name is described only by its number, as "Simple MAPI error 99".
        QTest::newRow("a code without a name") << 99 << "Simple MAPI error 99";
    }

    // The mail program's refusal is the Display call's failure, its MAPI error in words
    // and as its number; nothing is shown and no copy is taken.
    void failingCall()
    {
        QFETCH(int, code);
        QFETCH(QString, words);
        // Set after init cleared it, so only this test's call fails, with the row's code.
        qputenv("PARCELWICK_MAPI_STANDIN_FAIL", QByteArray::number(code));
        MailProgram mapi = program(QStringLiteral("mapi"));
        std::unique_ptr<MailApplication> application = mapi.createApplication();
        try {
            compose(*application, QStringLiteral("S"), QStringLiteral("ann@example.org"),
                    QStringLiteral("B"), m_archive);
            // Reached only if compose returned without throwing.
            QFAIL("the failing call did not fail");
        } catch (const Failure& caught) {
            QVERIFY2(caught.description().contains(words), qPrintable(caught.description()));
            // The Failure keeps the mail program's code as its number, unchanged.
            QCOMPARE(caught.number(), code);
        }
        // The log ends with the failure line, has no "shown" line, and no copy file exists.
        // Nothing was kept of the refused message.
        QCOMPARE(calls().constLast(), QStringLiteral("failed %1").arg(code));
        QVERIFY(!calls().contains(QStringLiteral("shown")));
        QVERIFY(QDir(m_standInDir.path()).entryList({QStringLiteral("copy*")}).isEmpty());
    }

    // A missing archive fails at Add: no message goes to the mail program without it.
    void missingArchiveIsNotPassedOn()
    {
        MailProgram mapi = program(QStringLiteral("mapi"));
        std::unique_ptr<MailApplication> application = mapi.createApplication();
        // The archive is removed only after createApplication succeeded, so the Failure can only
        // come from Add. init writes the archive again for the next test.
        QVERIFY(QFile::remove(m_archive));
        std::unique_ptr<MailItem> item = application->CreateItem(MailApplication::MailItemType);
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 item->Attachments().Add(m_archive, MailAttachments::ByValue));
        // Stays empty because init cleared the folder and no call reached the mail program.
        QVERIFY(calls().isEmpty());
    }

    void choice_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("outlookCreatable");
        QTest::addColumn<QString>("defaultProgram");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("name");
        // Stored as int because the columns compare int(mail.chosenClient()).
        const int outlook = int(WindowsMailClient::Outlook), mapi = int(WindowsMailClient::Mapi);
        QTest::newRow("auto, Outlook there")
            << "auto" << true << StandInName << outlook << "Outlook";
        QTest::newRow("auto, Outlook not creatable")
            << "auto" << false << StandInName << mapi << StandInName;
        // With no default program and no creatable WindowsMailClient::Outlook, the choice is still
        // Outlook, so that client's advice is what the user sees.
        QTest::newRow("auto, neither: Outlook's advice")
            << "auto" << false << "" << outlook << "Outlook";
        QTest::newRow("outlook forced")
            << " Outlook " << false << StandInName << outlook << "Outlook";
        QTest::newRow("mapi forced") << "MAPI" << true << StandInName << mapi << StandInName;
        QTest::newRow("unknown value counts as auto")
            << "thunderbird" << false << StandInName << mapi << StandInName;
    }

    void choice()
    {
        QFETCH(QString, client);
        QFETCH(bool, outlookCreatable);
        QFETCH(QString, defaultProgram);
        QFETCH(int, expected);
        QFETCH(QString, name);
        // Only rows with outlookCreatable false set the creation failure; other rows see creation
        // succeed because init cleared the variable.
        if (!outlookCreatable)
            qputenv("PARCELWICK_STANDIN_FAIL", "Create:0x80080005:Server execution failed");
        setDefaultProgram(defaultProgram);
        MailProgram mail = program(client);
        QCOMPARE(int(mail.chosenClient()), expected);
        QCOMPARE(mail.programName(), name);
        // Only the Simple MAPI client holds each message until the user is done with it.
        QCOMPARE(mail.composeWaitsForUser(), expected == int(WindowsMailClient::Mapi));
    }

    // Without a default mail program, Client=mapi says so plainly, naming the setting,
    // at start-up and for a run; the Outlook advice stays Outlook's.
    void noDefaultProgram()
    {
        // An empty name leaves no default, so createApplication throws and both advice texts must
        // say so.
        setDefaultProgram(QString());
        MailProgram mapi = program(QStringLiteral("mapi"));
        QVERIFY_THROWS_EXCEPTION(Failure, mapi.createApplication());
        const QString advice = MailAdvice::startupAdvice(&mapi, MailAdvice::Wording::Outlook);
        QVERIFY2(advice.startsWith(QStringLiteral("No default mail program is set up")),
                 qPrintable(advice));
        QVERIFY(
            advice.contains(QStringLiteral("set the value Client in ") + MailKey + " to outlook"));
        QVERIFY(MailAdvice::notAvailable(&mapi, MailAdvice::Wording::Outlook)
                    .startsWith(QStringLiteral("No default mail program")));

        // Once creation fails as well, auto's start-up advice begins with this error text instead
        // of the Client=mapi wording.
        qputenv("PARCELWICK_STANDIN_FAIL", "Create:0x80080005:Server execution failed");
        MailProgram automatic = program(QStringLiteral("auto"));
        QVERIFY(MailAdvice::startupAdvice(&automatic, MailAdvice::Wording::Outlook)
                    .startsWith(QStringLiteral("Error 6631.")));
    }

    void oneAfterAnother_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("told");
        // Told only when the mapi client composes more than one message. A single message, or a
        // client that does not wait, shows nothing.
        QTest::newRow("mapi, several messages") << "mapi" << 4 << true;
        QTest::newRow("mapi, one message") << "mapi" << 1 << false;
        QTest::newRow("outlook does not wait") << "outlook" << 4 << false;
    }

    // Before a run whose messages each hold it until the user is done with them, the
    // user is told once, instead of the program seeming to hang.
    void oneAfterAnother()
    {
        QFETCH(QString, client);
        QFETCH(int, messages);
        QFETCH(bool, told);
        MailProgram mail = program(client);
        RecordedDialogs dialogs;
        RunQuestions::tellOneAfterAnother(dialogs, mail, messages);
        if (!told) {
            QVERIFY(dialogs.messages.isEmpty());
            return;
        }
        QCOMPARE(dialogs.messages.size(), 1);
        // The text starts with the count and the program's name, for example "4 messages will open
        // in " followed by StandInName and " one after another".
        QVERIFY2(dialogs.messages.first().startsWith(
                     QStringLiteral("%1 messages will open in %2 one after another")
                         .arg(messages)
                         .arg(StandInName)),
                 qPrintable(dialogs.messages.first()));
    }
};

// Runs the slots under a QCoreApplication; no window is needed.
QTEST_GUILESS_MAIN(TestMapi)
#include "tst_mapi.moc"

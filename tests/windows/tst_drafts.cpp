// The drafts backend on Windows: .eml files written under long Unicode paths and opened
// with the program the prefix associates with .eml (emlstandin.exe, which keeps a copy
// of each file for check_drafts.py on the Linux side), the reports when no program, a
// failing or a hanging one opens them, and the automatic choice between Outlook,
// Simple MAPI, drafts and the Outlook advice.
#include "failure.h"
#include "mailadvice.h"
#include "mailprogram.h"
#include "nodesktop.h"
#include "runreport.h"
#include "windowsclientchoice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <windows.h>

namespace {
// The settings' key as Qt names it, and section Mail's key as messages name it.
const QString Settings = QStringLiteral("\\HKEY_CURRENT_USER\\Software\\Test");
const QString MailKey = QStringLiteral("the registry key HKCU\\Software\\Test\\Mail");
const QString ProgId = QStringLiteral("Parcelwick.EmlStandIn");
const QString NoProgram = QStringLiteral("no program is set up to open .eml files");

// A folder name of every script at hand, so that the whole path is far past 260
// characters.
const QString LongName = QStringLiteral(
    "Entwürfe Черновики Πρόχειρα 草稿箱 下書き مسودات טיוטות ร่าง 임시보관함 Brouillons");

void writeKey(HKEY root, const QString& key, const QString& value)
{
    HKEY handle = nullptr;
    QCOMPARE(::RegCreateKeyExW(root, reinterpret_cast<const wchar_t*>(key.utf16()), 0, nullptr, 0,
                               KEY_WRITE, nullptr, &handle, nullptr),
             LONG(ERROR_SUCCESS));
    const std::wstring text = value.toStdWString();
    QCOMPARE(::RegSetValueExW(handle, nullptr, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()),
                              DWORD((text.size() + 1) * sizeof(wchar_t))),
             LONG(ERROR_SUCCESS));
    ::RegCloseKey(handle);
}

// emlstandin.exe as the program that opens .eml files, or none.
void registerOpener(bool registered)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\.eml");
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\Parcelwick.EmlStandIn");
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.eml");
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Parcelwick.EmlStandIn");
    if (!registered)
        return;
    const QString standIn = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                     QStringLiteral("/emlstandin.exe"));
    const QString command = QStringLiteral("\"%1\" \"%2\"").arg(standIn, QStringLiteral("%1"));
    writeKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\.eml"), ProgId);
    writeKey(HKEY_CURRENT_USER,
             QStringLiteral("Software\\Classes\\%1\\shell\\open\\command").arg(ProgId), command);
    // Where HKEY_CLASSES_ROOT does not show the user's classes, the machine's take them.
    HKEY seen = nullptr;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, L".eml", 0, KEY_READ, &seen) == ERROR_SUCCESS) {
        ::RegCloseKey(seen);
        return;
    }
    qInfo("HKEY_CLASSES_ROOT shows no user classes: registering for the machine");
    writeKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\.eml"), ProgId);
    writeKey(HKEY_LOCAL_MACHINE,
             QStringLiteral("Software\\Classes\\%1\\shell\\open\\command").arg(ProgId), command);
}

void setMapiDefault(const QString& name)
{
    HKEY clients = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Clients\\Mail", 0, nullptr, 0, KEY_WRITE,
                          nullptr, &clients, nullptr) != ERROR_SUCCESS)
        return;
    const std::wstring value = name.toStdWString();
    ::RegSetValueExW(clients, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     DWORD((value.size() + 1) * sizeof(wchar_t)));
    if (!name.isEmpty()) {
        HKEY program = nullptr;
        ::RegCreateKeyExW(clients, value.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &program,
                          nullptr);
        ::RegCloseKey(program);
    }
    ::RegCloseKey(clients);
}

QByteArray attachmentBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char((i * 7 + i / 256) & 0xff));
    return bytes;
}
} // namespace

class TestDrafts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QString m_output; // where the stand-in copies what it is given; read on the Linux side
    QString m_folder; // the drafts folder, far past 260 characters
    QHash<QString, QString> m_settings;
    NoDesktop m_desktop;
    QJsonArray m_expected;

    MailProgram program()
    {
        return MailProgram(
            [this](const QString& key, const QString& fallback) {
                return m_settings.value(key, fallback);
            },
            Settings, m_desktop);
    }

    QString newArchive()
    {
        const QString path = m_work.filePath(QStringLiteral("Files.zip"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(attachmentBytes()) != 70000)
            return {};
        return path;
    }

    // One message through the seven calls; the archive is deleted right after Add, as
    // a run may delete it after the last Display.
    std::unique_ptr<MailItem> display(MailProgram& mail, const QString& to, const QString& subject,
                                      const QString& body)
    {
        std::unique_ptr<MailApplication> application = mail.createApplication();
        std::unique_ptr<MailItem> item = application->CreateItem(MailApplication::MailItemType);
        item->setSubject(subject);
        item->setTo(to);
        item->setBody(body);
        const QString archive = newArchive();
        item->Attachments().Add(archive, MailAttachments::ByValue);
        if (!QFile::remove(archive))
            qWarning("the archive could not be deleted after Add");
        item->Display();
        return item;
    }

    QStringList draftFiles() const
    {
        return QDir(m_folder).entryList({QStringLiteral("*.eml")}, QDir::Files);
    }

    QStringList openedCopies() const
    {
        return QDir(m_output).entryList({QStringLiteral("*.path")}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_output = qEnvironmentVariable("PARCELWICK_EML_OUTPUT");
        QVERIFY2(!m_output.isEmpty(), "PARCELWICK_EML_OUTPUT names no folder");
        m_folder = m_work.path();
        while (m_folder.size() < 300)
            m_folder += QLatin1Char('/') + LongName;
        m_settings[MailProgram::DraftsFolderKey] = m_folder;
    }

    void init()
    {
        m_settings[MailProgram::ClientKey] = QStringLiteral("drafts");
        qputenv("PARCELWICK_EML_STANDIN", "take");
        registerOpener(true);
    }

    void cleanupTestCase()
    {
        registerOpener(false);
        // What check_drafts.py compares each copy with.
        QFile expected(m_output + QStringLiteral("/expected.json"));
        QVERIFY(expected.open(QIODevice::WriteOnly));
        expected.write(QJsonDocument(m_expected).toJson());
    }

    void opened_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain") << "ann@example.org"
                               << "Files"
                               << "Here they are.\r\nAnn";
        QTest::newRow("several scripts") << "Zoë Ünal <zoe@example.org>"
                                         << "Фото — 写真 — صور"
                                         << "Grüße, Ζωή\r\nThe attachment holds everything.";
    }

    void opened()
    {
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        MailProgram mail = program();
        const qsizetype before = openedCopies().size();
        const QStringList drafts = draftFiles();
        std::unique_ptr<MailItem> item = display(mail, to, subject, body);
        QVERIFY2(item->notShownReason().isEmpty(), qPrintable(item->notShownReason()));
        QCOMPARE(openedCopies().size(), before + 1);
        QStringList written = draftFiles();
        for (const QString& old : drafts)
            written.removeOne(old);
        QCOMPARE(written.size(), 1);
        const QString draft = m_folder + QLatin1Char('/') + written.constFirst();
        QVERIFY2(draft.size() > 260, qPrintable(draft));
        // The opener got the file itself, by a path it can open (its short form, this long).
        QFile given(m_output + QLatin1Char('/') + openedCopies().constLast());
        QVERIFY(given.open(QIODevice::ReadOnly));
        const QString path = QString::fromUtf8(given.readAll());
        QVERIFY2(path.endsWith(QStringLiteral(".eml"), Qt::CaseInsensitive), qPrintable(path));
        QFile copy(m_output + QLatin1Char('/') + QFileInfo(given).baseName() +
                   QStringLiteral(".eml"));
        QFile original(draft);
        QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        m_expected.append(QJsonObject{{QStringLiteral("copy"), openedCopies().constLast()},
                                      {QStringLiteral("to"), to},
                                      {QStringLiteral("subject"), subject},
                                      {QStringLiteral("body"), body}});
    }

    // A draft no program takes is kept where the user finds it, and said to be not opened.
    void notOpened_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no program for .eml") << false << QByteArray("take") << NoProgram;
        QTest::newRow("the program fails")
            << true << QByteArray("fail")
            << "emlstandin.exe did not take the message: it ended with exit code 3";
    }

    void notOpened()
    {
        QFETCH(bool, registered);
        QFETCH(QByteArray, mode);
        QFETCH(QString, reason);
        registerOpener(registered);
        qputenv("PARCELWICK_EML_STANDIN", mode);
        MailProgram mail = program();
        std::unique_ptr<MailItem> item = display(mail, "ann@example.org", "Files", "Body");
        QCOMPARE(item->notShownReason(), reason);
        QVERIFY(item->savedAs().startsWith(m_folder));
        QVERIFY(QFileInfo(item->savedAs()).size() > 70000);
        // The run's closing message counts it as saved, never as opened.
        RunReport report(1, 0);
        report.savedNotShown(QStringLiteral("ann@example.org"), item->savedAs(),
                             item->notShownReason());
        const QString closing = report.closingMessage(mail.madeAs());
        QVERIFY2(!closing.contains(QStringLiteral("Done.")), qPrintable(closing));
        QVERIFY2(closing.contains(QStringLiteral("Saved, but no program opened them:")),
                 qPrintable(closing));
        QVERIFY2(closing.contains(QStringLiteral("ann@example.org: saved as %1, but not opened: %2")
                                      .arg(QDir::toNativeSeparators(item->savedAs()), reason)),
                 qPrintable(closing));
    }

    // A program still running when the limit is reached is showing the message; the run's
    // Stop ends the wait at once and leaves the draft reported as not opened.
    void hanging_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("runs on: it shows the message") << false;
        QTest::newRow("the run is stopped") << true;
    }

    void hanging()
    {
        QFETCH(bool, stopped);
        qputenv("PARCELWICK_EML_STANDIN", "hang");
        MailProgram mail = program();
        mail.setDraftOpenerLimits({std::chrono::milliseconds(1500), std::chrono::milliseconds(20)});
        mail.beginRun([](double) {}, [stopped] { return stopped; });
        QElapsedTimer waited;
        waited.start();
        std::unique_ptr<MailItem> item = display(mail, "ann@example.org", "Files", "Body");
        mail.endRun();
        QVERIFY2(waited.elapsed() < 8000, qPrintable(QString::number(waited.elapsed())));
        if (stopped) {
            QCOMPARE(item->notShownReason(),
                     QStringLiteral("The run was stopped before emlstandin.exe took the message"));
            QVERIFY(QFileInfo::exists(item->savedAs()));
        } else {
            QVERIFY(waited.elapsed() >= 1400);
            QVERIFY2(item->notShownReason().isEmpty(), qPrintable(item->notShownReason()));
        }
    }

    // The component's copy of an attached file: one per unchanged source however many
    // messages carry it, a new one once the source is replaced, none left when the
    // messages are gone.
    void heldCopies()
    {
        // What an ended process left goes; what a running one holds stays.
        const QString temporary = QDir::tempPath() + QStringLiteral("/parcelwick-attached-");
        QFile left(temporary + QStringLiteral("left")), inUse(temporary + QStringLiteral("inuse"));
        QVERIFY(left.open(QIODevice::WriteOnly) && inUse.open(QIODevice::WriteOnly));
        left.close();
        const QString archive = newArchive();
        auto first = std::make_unique<MailAttachments>();
        auto second = std::make_unique<MailAttachments>();
        first->Add(archive, MailAttachments::ByValue);
        second->Add(archive, MailAttachments::ByValue);
        const QString copy = first->files().front().copyPath;
        QCOMPARE(second->files().front().copyPath, copy);
        QVERIFY(!left.exists());
        QVERIFY(inUse.exists());
        inUse.close();
        QVERIFY(inUse.remove());
        QVERIFY(!copy.startsWith(m_work.path()));

        QVERIFY(QFile::remove(archive));
        QFile replaced(archive);
        QVERIFY(replaced.open(QIODevice::WriteOnly) && replaced.write("new") == 3);
        replaced.close();
        MailAttachments third;
        third.Add(archive, MailAttachments::ByValue);
        QVERIFY(third.files().front().copyPath != copy);
        QFile original(copy);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), attachmentBytes());
        original.close();

        first.reset();
        QVERIFY(QFileInfo::exists(copy));
        second.reset();
        QVERIFY(!QFileInfo::exists(copy));
    }

    // The first drafts application of a process for a folder removes the half-written
    // files of ended processes, but not one a running process still writes; a folder
    // that cannot be made is refused, naming the setting.
    void folderUpkeep()
    {
        const QString folder = m_work.filePath(QStringLiteral("upkeep"));
        QVERIFY(QDir().mkpath(folder));
        const QString abandoned = folder + QStringLiteral("/.parcelwick-draft-999-1.part");
        const QString held = folder + QStringLiteral("/.parcelwick-draft-998-1.part");
        for (const QString& path : {abandoned, held}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // As the process writing it holds it: sharing no writing.
        const HANDLE writer = ::CreateFileW(
            reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(held).utf16()), GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(writer != INVALID_HANDLE_VALUE);
        m_settings[MailProgram::DraftsFolderKey] = folder;
        MailProgram mail = program();
        mail.createApplication();
        ::CloseHandle(writer);
        QVERIFY(!QFileInfo::exists(abandoned));
        QVERIFY(QFileInfo::exists(held));

        const QString notAFolder = m_work.filePath(QStringLiteral("a file"));
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_settings[MailProgram::DraftsFolderKey] = notAFolder + QStringLiteral("/Drafts");
        MailProgram refused = program();
        QString reason;
        try {
            refused.createApplication();
        } catch (const Failure& failure) {
            reason = failure.description();
        }
        m_settings[MailProgram::DraftsFolderKey] = m_folder;
        QVERIFY2(reason.startsWith(QStringLiteral("Cannot create the drafts folder ")),
                 qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("Choose a folder you can write to with the value "
                                                "DraftsFolder in ") +
                                 MailKey),
                 qPrintable(reason));
    }

    // What DraftsFolder may say on Windows: the registry changes no character, "\\"
    // divides folder names, and forms that name no folder here are refused.
    void folderSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected"); // the folder, or "!" and part of the refusal
        const QString home = QDir::homePath();
        QTest::newRow("~ and /") << "~/Entwürfe" << home + "/Entwürfe";
        QTest::newRow("~ and backslash") << "~\\Entwürfe\\2024" << home + "/Entwürfe/2024";
        QTest::newRow("relative: from the home folder") << "Mail\\Drafts" << home + "/Mail/Drafts";
        QTest::newRow("; and quotes stay") << "C:\\Mail; \"A\""
                                           << "C:/Mail; \"A\"";
        QTest::newRow("another user's ~")
            << "~bo\\Drafts"
            << "!on Windows \"~bo\" names no folder; write the folder itself";
        QTest::newRow("a Windows variable") << "%USERPROFILE%\\Drafts"
                                            << "!Parcelwick does not fill in %USERPROFILE%";
    }

    void folderSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        m_settings[MailProgram::DraftsFolderKey] = setting;
        MailProgram mail = program();
        QString folder;
        try {
            folder = mail.draftsFolder();
        } catch (const Failure& failure) {
            folder = QLatin1Char('!') + failure.description();
        }
        m_settings[MailProgram::DraftsFolderKey] = m_folder;
        if (expected.startsWith(QLatin1Char('!')))
            QVERIFY2(folder.contains(expected.mid(1)), qPrintable(folder));
        else
            QCOMPARE(folder, expected);
    }

    void choice_data()
    {
        QTest::addColumn<bool>("outlookCreatable");
        QTest::addColumn<QString>("mapiDefault");
        QTest::addColumn<bool>("emlHandled");
        QTest::addColumn<int>("expected");
        const int outlook = int(WindowsMailClient::Outlook), mapi = int(WindowsMailClient::Mapi),
                  drafts = int(WindowsMailClient::Drafts);
        QTest::newRow("Outlook creatable") << true << "Mail" << true << outlook;
        QTest::newRow("a Simple MAPI default") << false << "Mail" << true << mapi;
        QTest::newRow("a program for .eml") << false << "" << true << drafts;
        QTest::newRow("nothing: Outlook's advice") << false << "" << false << outlook;
    }

    // The choice as the pure rule, then as the component makes it in this prefix.
    void choice()
    {
        QFETCH(bool, outlookCreatable);
        QFETCH(QString, mapiDefault);
        QFETCH(bool, emlHandled);
        QFETCH(int, expected);
        QCOMPARE(int(WindowsClientChoice::chooseAutomatically(
                     [=] { return outlookCreatable; }, mapiDefault, [=] { return emlHandled; })),
                 expected);

        if (outlookCreatable)
            qunsetenv("PARCELWICK_STANDIN_FAIL");
        else
            qputenv("PARCELWICK_STANDIN_FAIL", "Create:0x80080005:Server execution failed");
        const QString previousMapi = WindowsClientChoice::defaultMapiProgram();
        setMapiDefault(mapiDefault.isEmpty() ? QString() : QStringLiteral("Parcelwick choice"));
        registerOpener(emlHandled);
        QCOMPARE(ShellDraftOpener::emlHandled(), emlHandled);
        m_settings[MailProgram::ClientKey] = QStringLiteral("auto");
        MailProgram mail = program();
        const int chosen = int(mail.chosenClient());
        setMapiDefault(previousMapi);
        qunsetenv("PARCELWICK_STANDIN_FAIL");
        QCOMPARE(chosen, expected);
        if (expected == int(WindowsMailClient::Drafts))
            QCOMPARE(
                mail.programName(),
                QStringLiteral("the drafts folder \"%1\"").arg(QDir::toNativeSeparators(m_folder)));
        if (!outlookCreatable && expected == int(WindowsMailClient::Outlook)) {
            const QString advice = MailAdvice::startupAdvice(&mail, MailAdvice::Wording::Outlook);
            QVERIFY2(advice.startsWith(QStringLiteral("Error 6631.")), qPrintable(advice));
            QVERIFY2(
                advice.contains(QStringLiteral("set the value Client in %1 to imap:").arg(MailKey)),
                qPrintable(advice));
        }
    }
};

QTEST_MAIN(TestDrafts)
#include "tst_drafts.moc"

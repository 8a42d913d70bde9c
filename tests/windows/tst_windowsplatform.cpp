// The Windows platform layer in a throwaway Wine prefix: the settings in the registry,
// read back with reg.exe, the hand-over from a second start of the real program, and
// folder walks through long paths and names in several scripts.
#include "appfolder.h"
#include "childprocess.h"
#include "folderfiles.h"
#include "folderwalk.h"
#include "form1.h"
#include "listview.h"
#include "longpath_win.h"
#include "ownerlock.h"
#include "product.h"
#include "runfolder.h"
#include "scripteddialogs.h"
#include "settings.h"
#include "settingsstore.h"
#include "singleinstance.h"
#include "testservices.h"
#include "wiring.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>
#include <windows.h>

namespace {
// Sections of the settings live as subkeys under this key, e.g. "...\\Quorvane\\Parcelwick" and
// "...\\Quorvane\\Mail" in valuesOfEarlierInstallsAreRead.
const QString SettingsKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Quorvane");

// True only when reg.exe started, ended normally within 60 seconds and exited with 0; a start
// failure, timeout or crash gives false.
bool runReg(const QStringList& arguments)
{
    QProcess reg;
    reg.start(QStringLiteral("reg.exe"), arguments);
    return reg.waitForFinished(60000) && reg.exitStatus() == QProcess::NormalExit &&
           reg.exitCode() == 0;
}

// The value as reg.exe exports it (a UTF-16 .reg file), with its quoting undone;
// nothing when the key or value is not there.
std::optional<QString> exportedValue(const QString& section, const QString& name)
{
    QTemporaryDir dir;
    const QString file = QDir::toNativeSeparators(dir.filePath(QStringLiteral("out.reg")));
    // /y overwrites the temporary file without asking.
    if (!runReg(
            {QStringLiteral("export"), SettingsKey + u'\\' + section, file, QStringLiteral("/y")}))
        return std::nullopt;
    QFile exported(file);
    if (!exported.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    const QString text = utf16(exported.readAll());
    // Matches a string value's line, e.g. "Subject"=". A value of another type, or one whose name
    // only ends in this name, does not match this prefix and gives nothing.
    const QString start = u'"' + name + QStringLiteral("\"=\"");
    const qsizetype at = text.indexOf(start);
    if (at < 0)
        return std::nullopt;
    QString value;
    // A backslash takes the next character literally and the first unescaped quote ends the value.
    // For example, say \"hi\" C:\\Temp\\x comes back as say "hi" C:\Temp\x.
    for (qsizetype i = at + start.size(); i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            value += text[++i];
        } else if (text[i] == u'"') {
            return value;
        } else {
            value += text[i];
        }
    }
    // The text ended before a closing quote.
    return std::nullopt;
}

// The installed program's folder from the environment, with forward slashes so "/parcelwick.exe"
// can be appended.
QString appFolder()
{
    return QDir::fromNativeSeparators(qEnvironmentVariable("PARCELWICK_APP_DIR"));
}
} // namespace

class TestWindowsPlatform : public QObject
{
    Q_OBJECT

private slots:
    void valuesAreStoredInTheRegistry_data();
    void valuesAreStoredInTheRegistry();
    void valuesOfEarlierInstallsAreRead();
    void secondStartHandsItsFilesOver_data();
    void secondStartHandsItsFilesOver();
    void secondStartWithoutFilesWakesTheWindow();
    void folderWalkGoesPastTheClassicPathLimit();
    void runFolderFallsBackToTheLocalAppData();
    void abandonedRunFoldersAreRemovedAndHeldOnesKept();
    void childEndsWhenTheProgramIsKilled();
    void filesDroppedFromExplorerAreListed();
};

void TestWindowsPlatform::valuesAreStoredInTheRegistry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("subject in several scripts") << Settings::Subject << "Grüße, 日本, Ελλάδα";
    QTest::newRow("quotes and backslashes") << Settings::Subject << R"(say "hi" C:\Temp\x)";
    // The separator text is stored inside the one value, verbatim, not split into several values.
    QTest::newRow("recipients with the separator")
        << Settings::Emails << "ann@x.example|MySeparator|bob@y.example";
    QTest::newRow("a folder") << Settings::LastFolder << R"(C:\Users\Ann\Documents)";
}

void TestWindowsPlatform::valuesAreStoredInTheRegistry()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    {
        // The store is destroyed at the closing brace, before reg.exe exports the key.
        SettingsStore store(Settings::Application);
        QVERIFY(Settings(store).write(key, value));
    }
    // The section's own key, one value per setting, as earlier installs kept them.
    QCOMPARE(exportedValue(Settings::Section, key), std::optional<QString>(value));
}

void TestWindowsPlatform::valuesOfEarlierInstallsAreRead()
{
    // Values are written straight into the registry, as an earlier install would have left them;
    // /f overwrites without a prompt.
    QVERIFY(runReg({QStringLiteral("add"), SettingsKey + QStringLiteral("\\Parcelwick"),
                    QStringLiteral("/v"), Settings::Body, QStringLiteral("/d"),
                    QStringLiteral("Kept from before"), QStringLiteral("/f")}));
    QVERIFY(runReg({QStringLiteral("add"), SettingsKey + QStringLiteral("\\Mail"),
                    QStringLiteral("/v"), QStringLiteral("Client"), QStringLiteral("/d"),
                    QStringLiteral("outlook"), QStringLiteral("/f")}));
    SettingsStore store(Settings::Application);
    Settings settings(store);
    QCOMPARE(settings.read(Settings::Body), QStringLiteral("Kept from before"));
    // A second subkey, read through readSection with an empty default.
    QCOMPARE(settings.readSection(QStringLiteral("Mail"), QStringLiteral("Client"), {}),
             QStringLiteral("outlook"));
}

void TestWindowsPlatform::secondStartHandsItsFilesOver_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "report.pdf";
    QTest::newRow("spaces and several scripts") << "Grüße aus 東京 (2).txt";
}

void TestWindowsPlatform::secondStartHandsItsFilesOver()
{
    QFETCH(QString, name);

    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    // An empty file is enough; the open's result is not checked.
    QFile(file).open(QIODevice::WriteOnly);
    // This process claims the id first, so the launched program finds a running instance and
    // becomes the second start.
    SingleInstance serving(Product::ApplicationId);
    QCOMPARE(serving.start({}), SingleInstance::Outcome::Serving);
    // The spy is attached before launching so an early signal is not missed.
    QSignalSpy opened(&serving, &SingleInstance::openRequested);

    // The real program, started as Explorer's "Send to" starts it.
    QProcess second;
    second.start(appFolder() + QStringLiteral("/parcelwick.exe"), {QDir::toNativeSeparators(file)});
    QVERIFY(second.waitForStarted(30000));
    // QTRY keeps processing events for up to 60 seconds, which lets the serving instance receive
    // the hand-over.
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 60000);
    // It may well have ended already, which waitForFinished counts as a failure.
    QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    // The first argument of the first emission, a list of URLs.
    const auto urls = opened.first().first().value<QList<QUrl>>();
    QCOMPARE(urls.size(), 1);
    // Compares the files, not the strings, so a different separator or form of the same path still
    // matches.
    QCOMPARE(QFileInfo(urls.first().toLocalFile()), QFileInfo(file));
}

void TestWindowsPlatform::secondStartWithoutFilesWakesTheWindow()
{
    SingleInstance serving(Product::ApplicationId);
    QCOMPARE(serving.start({}), SingleInstance::Outcome::Serving);
    QSignalSpy woken(&serving, &SingleInstance::activateRequested);
    QSignalSpy opened(&serving, &SingleInstance::openRequested);

    QProcess second;
    second.start(appFolder() + QStringLiteral("/parcelwick.exe"), {});
    QVERIFY(second.waitForStarted(30000));
    QTRY_COMPARE_WITH_TIMEOUT(woken.size(), 1, 60000);
    // It may well have ended already, which waitForFinished counts as a failure.
    QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    // A start without files must only wake the window, never send an empty open request.
    QCOMPARE(opened.size(), 0);
}

void TestWindowsPlatform::folderWalkGoesPastTheClassicPathLimit()
{
    QTemporaryDir dir;
    const QString root = QDir::toNativeSeparators(dir.path()) + u'\\';
    // Eight levels of 40 characters: the deepest folder is past 260 characters.
    QString deepest = root;
    QStringList expected{root};
    for (int level = 1; level <= 8; ++level) {
        deepest +=
            QStringLiteral("Ordner %1 – 東京 – %2").arg(level).arg(QString(20, u'x')) + u'\\';
        // CreateDirectoryW makes only the last component, so each level is created in turn,
        // deepest last.
        QVERIFY(::CreateDirectoryW(LongPath::native(deepest).c_str(), nullptr));
        expected << deepest;
    }
    QVERIFY(deepest.size() > MAX_PATH);
    const std::wstring file = LongPath::native(deepest + QStringLiteral("Grüße.txt"));
    // CREATE_NEW fails if the file already exists; the handle is closed at once, leaving an empty
    // file.
    const HANDLE created = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(created != INVALID_HANDLE_VALUE);
    ::CloseHandle(created);

    ScriptedDialogs dialogs;
    QStringList folders{root};
    GetSubDirectories2016(folders, true, dialogs);
    // Expected is the root followed by every level, each parent before its child.
    QCOMPARE(folders, expected);
    // The walk must have raised no dialog on the way.
    QVERIFY(dialogs.shown().isEmpty());
    // Names come back without their folder.
    QCOMPARE(ListFolderFiles(deepest, QStringLiteral("*.*")), QStringList{"Grüße.txt"});
    QVERIFY(FileIsOpenable(deepest + QStringLiteral("Grüße.txt")));
}

void TestWindowsPlatform::runFolderFallsBackToTheLocalAppData()
{
    // A program folder where no folder can be made, as under Program Files for a user.
    QTemporaryDir dir;
    // A file stands where the program folder should be, so nothing can be made under it.
    const QString notAFolder = dir.filePath(QStringLiteral("program"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    AppFolder::setOverride(notAFolder);
    const QString localAppData =
        QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA")).toLower();
    QString made;
    {
        RunFolder run;
        made = run.path();
        QVERIFY2(QDir::fromNativeSeparators(made).toLower().startsWith(localAppData + u'/'),
                 qPrintable(made + u' ' + localAppData));
        QVERIFY(QFileInfo(made).isDir());
    }
    AppFolder::setOverride(QString());
    // Destroying the RunFolder removed the folder it had made.
    QVERIFY(!QFileInfo::exists(made));
}

void TestWindowsPlatform::abandonedRunFoldersAreRemovedAndHeldOnesKept()
{
    QTemporaryDir dir;
    AppFolder::setOverride(dir.path());
    const QString abandoned = dir.filePath(RunFolder::NamePrefix + QStringLiteral("7-1"));
    const QString held = dir.filePath(RunFolder::NamePrefix + QStringLiteral("8-1"));
    // The abandoned folder has nested content, so its removal has to take the whole tree.
    QVERIFY(QDir().mkpath(abandoned + QStringLiteral("/inner")));
    QFile(abandoned + QStringLiteral("/inner/Files.zip")).open(QIODevice::WriteOnly);
    QVERIFY(QDir().mkpath(held));
    {
        // Held as a live run holds its folder.
        const OwnerLock lock = OwnerLock::take(held);
        QVERIFY(lock.isHeld());
        // With the lock taken, only the unheld folder may go.
        RunFolder::removeAbandoned();
        QVERIFY(!QFileInfo::exists(abandoned));
        QVERIFY(QFileInfo(held).isDir());
    }
    // The lock was dropped at the brace, so the same folder now counts as abandoned.
    RunFolder::removeAbandoned();
    QVERIFY(!QFileInfo::exists(held));
    AppFolder::setOverride(QString());
}

void TestWindowsPlatform::childEndsWhenTheProgramIsKilled()
{
    // This program again, holding a child as Parcelwick holds the archiver.
    QProcess program;
    // Runs this executable in its --hold-child mode; see main.
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-child")});
    QVERIFY(program.waitForStarted(30000));
    QVERIFY(program.waitForReadyRead(60000));
    const DWORD childId = program.readLine().trimmed().toULong();
    QVERIFY(childId != 0);
    // SYNCHRONIZE is all WaitForSingleObject needs. The handle is opened before the kill, so it
    // still names this child once the child has ended.
    const HANDLE child = ::OpenProcess(SYNCHRONIZE, FALSE, childId);
    QVERIFY(child);

    // QProcess::kill terminates the process outright on Windows.
    program.kill(); // no chance to clean up
    QVERIFY(program.waitForFinished(30000));
    const DWORD waited = ::WaitForSingleObject(child, 30000);
    ::CloseHandle(child);
    // WAIT_OBJECT_0 means the child ended. Without that, the child sleeps 120 seconds and the
    // 30-second wait times out.
    QCOMPARE(waited, DWORD(WAIT_OBJECT_0));
}

void TestWindowsPlatform::filesDroppedFromExplorerAreListed()
{
    QTemporaryDir dir;
    const QString file = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Grüße 東京.txt")));
    const QString folder = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Ordner")));
    QFile(file).open(QIODevice::WriteOnly);
    QVERIFY(QDir().mkpath(folder));
    // Form1 and its handlers are built as the shipped program wires them, with the services from
    // TestServices.
    TestServices test(TestServices::ShippedAppFolder);
    Form1 form;
    ConnectHandlers(form, test.services());
    form.show();
    ListView& list = *form.listView1();

    // Explorer's drop arrives as file URLs (file:///C:/...).
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(folder)});
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    // The drag enter must be accepted, or a real drop would never be delivered.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    // Listed as native paths, file before folder, in the order dropped.
    QCOMPARE(list.texts(), QStringList({file, folder}));
}

int main(int argc, char* argv[])
{
    // The first argument selects a helper mode; anything else runs the tests with all arguments.
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    // The child sleeps longer than the test's 30-second wait, so only the kill of its parent can
    // end it in time.
    if (mode == "--sleep") {
        ::Sleep(120000);
        return 0;
    }
    if (mode == "--hold-child") {
        QCoreApplication app(argc, argv);
        QProcess child;
        // Set up before start, as the child is started below.
        ChildProcess::endWithParent(child);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--sleep")});
        if (!child.waitForStarted(30000))
            return 1;
        // The id goes out on one line and is flushed at once, so the test's waitForReadyRead and
        // readLine see it while this process goes on sleeping.
        std::printf("%lld\n", child.processId());
        std::fflush(stdout);
        ::Sleep(120000);
        return 0;
    }
    // A full QApplication, because filesDroppedFromExplorerAreListed shows a form.
    QApplication app(argc, argv);
    TestWindowsPlatform test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowsplatform.moc"

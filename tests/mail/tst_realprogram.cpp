/*
 * Drives copies of the built program through a real X display with xdotool and checks what they
 * leave behind. The checks cover message files in a drafts folder, the advice boxes shown at start
 * and during a run, two instances running at once, and cleanup after SIGKILL or a catchable
 * signal. Each test writes the program's settings with QSettings before starting it. It then
 * clicks buttons by number and answers boxes with key presses; copyAndCloseBox reads a box's text
 * through the clipboard. ProgramUnderTest and Instance each own the QProcess and end it on
 * destruction. makeSlowAppFolder puts a sleep in front of the archiver, so a run lasts long enough
 * to be watched or interrupted.
 */
#include "tst_realprogram.h"

#include "form1.h"
#include "mailfixture.h"
#include "realwindow.h"
#include "scramble.h"
#include "testservices.h"

#include <csignal>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/mount.h>

namespace {
using namespace RealWindow;

// Instance::windows matches this exactly (anchored with ^ and $), so only windows titled just this
// count.
const QString Title = QStringLiteral("Parcelwick");

QString settingsFileIn(const QTemporaryDir& root)
{
    // The same file that environmentFor and killedDuringRun build from a home folder; the advice
    // texts are expected to quote this exact path.
    return root.filePath("config/Quorvane/Quorvane.conf");
}

// The text of the box that has come up, as the box itself copies it (Ctrl+C); the
// box is then closed with Return.
QString copyAndCloseBox(int windowsWithBox)
{
    // windowsWithBox is the program's window count with the box up: 1 when the box comes before
    // the main window, 2 when it sits over it. The placeholder makes the callers' contains checks
    // fail with readable output.
    if (!waitForWindowCount(windowsWithBox))
        return QStringLiteral("<no box>");
    QTest::qWait(300); // until the box has taken the keyboard focus
    // Clearing first keeps text left on the clipboard from an earlier step from being taken as the
    // box's text. The loop then polls up to 5 seconds in 100 ms steps.
    QGuiApplication::clipboard()->clear();
    xdotool({"key", "ctrl+c"});
    QString text;
    for (int waited = 0; waited < 5000 && text.isEmpty(); waited += 100) {
        QTest::qWait(100);
        text = QGuiApplication::clipboard()->text();
    }
    xdotool({"key", "Return"});
    return text;
}

// Starts the program copied into appFolder, its error output passed on.
bool startProgram(QProcess& program, const QString& appFolder,
                  const QProcessEnvironment& environment)
{
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(appFolder + "/parcelwick", {});
    return program.waitForStarted();
}

bool sampleFilesCanBeLoaded()
{
    // While the file list's commands are still stubs, no sample file reaches the list.
    QFile stubs(qEnvironmentVariable("PARCELWICK_SOURCE_DIR") + "/src/files/stubs.cpp");
    // Returns false only when the stubs file opens and still contains that marker; a missing file
    // counts as loadable.
    return !(stubs.open(QIODevice::ReadOnly) && stubs.readAll().contains("PushButton11_Click"));
}

// A copy of the built program in a temporary folder with its own settings, writing
// drafts into drafts(); the desktop's opener records what it is asked to open.
class ProgramUnderTest
{
public:
    // m_root is declared before m_path, so the temporary folder exists when m_path is built inside
    // it. Members are destroyed in reverse order, so the program goes first and the folder last.
    ProgramUnderTest() : m_path(m_root.filePath("bin"))
    {
        // The xdg-open script appends its first argument, one per line, to the opened file that
        // opened() reads back.
        m_path.addScript("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                         QFile::encodeName(m_root.filePath("opened")) + "'\n");
    }
    ~ProgramUnderTest()
    {
        // Ending the program before the members go keeps m_root from being removed while the
        // program still writes into it.
        m_program.terminate();
        m_program.waitForFinished(5000);
    }
    QString appFolder() const { return m_root.filePath("app"); }
    // The folder name holds a comma, a space and double quotes, so the path has to pass through
    // the settings and the drafts backend unchanged.
    QString drafts() const { return m_root.filePath("drafts, \"mine\""); }
    bool install()
    {
        return copyTree(qEnvironmentVariable("PARCELWICK_APP_DIR"), appFolder()) &&
               !installArchiver(appFolder()).isEmpty();
    }
    // Settings as "Section/Key" = value, besides the drafts backend and folder and
    // the recipients ann@example.org and bob@example.net.
    void configure(const QMap<QString, QString>& values)
    {
        QSettings settings(m_root.filePath("config/Quorvane/Quorvane.conf"), QSettings::IniFormat);
        settings.setValue("Mail/Client", "drafts");
        settings.setValue("Mail/DraftsFolder", drafts());
        settings.setValue("Parcelwick/Emails",
                          "ann@example.org|MySeparator|bob@example.net|MySeparator|");
        // Caller values are written after the defaults, so a key such as Mail/Client given here
        // replaces the default.
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            settings.setValue(value.key(), value.value());
    }
    // Starts the program, loads the sample files and presses Start; false when the
    // window did not come up or did not ask about the sample folder.
    bool startOverSamples()
    {
        const QString window = start();
        if (window.isEmpty())
            return false;
        // Button 11 loads the samples and asks about the sample folder; Escape answers it, and a
        // missing question makes the whole call false.
        clickButton(window, 11); // Load Sample/Example Files
        if (!answerDialog("Escape"))
            return false;
        clickButton(window, 2); // Start Zipping and Compose Email
        return true;
    }

private:
    QString start()
    {
        m_program.setProcessEnvironment(environmentIn(m_root.path()));
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(appFolder() + "/parcelwick", {});
        // An empty string tells startOverSamples that the process or its window failed to appear.
        if (!m_program.waitForStarted() || !waitForWindowCount(1))
            return QString();
        return programWindows().at(0);
    }

public:
    // The files the desktop was asked to open, in order.
    QStringList opened() const
    {
        QFile list(m_root.filePath("opened"));
        QStringList files;
        if (!list.open(QIODevice::ReadOnly))
            return files;
        // Each line is read as a URL. A line that is not a file URL turns into an empty string, so
        // comparing with messageFiles fails unless the opener got file URLs.
        for (const QString& url : QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts))
            files << QUrl(url).toLocalFile();
        return files;
    }

private:
    QTemporaryDir m_root;
    StandInPath m_path;
    QProcess m_program;
};

QStringList entryNames(const QJsonObject& message)
{
    QStringList entries;
    // Only the first attachment's zipEntries are read; a missing attachment or key gives an empty
    // list.
    for (const QJsonValue& entry :
         message["attachments"].toArray().at(0).toObject()["zipEntries"].toArray())
        entries << entry.toObject()["name"].toString();
    return entries;
}
} // namespace

void RealProgramTest::samplesToDraftsFolder()
{
    if (!sampleFilesCanBeLoaded())
        QSKIP("This build has no sample-file loading yet");
    ProgramUnderTest run;
    QVERIFY(run.install());
    // Sorted by name, as the entries are sorted before comparison.
    QStringList samples = QDir(run.appFolder() + "/Samples").entryList(QDir::Files, QDir::Name);
    QVERIFY(!samples.isEmpty());
    run.configure({{"Parcelwick/Subject", "Samples for you"}});
    QVERIFY2(run.startOverSamples(), "the window or its question about the sample folder");
    QVERIFY2(answerDialog("Return"), "no \"Done.\"");

    const QStringList files = messageFiles(run.drafts());
    // One message per recipient: two recipients, two files.
    QCOMPARE(files.size(), 2);
    // The opener must have been called once for each message, in the order messageFiles lists
    // them.
    QCOMPARE(run.opened(), files);
    QStringList to;
    for (const QJsonValue& value : readMessages(files)) {
        const QJsonObject message = value.toObject();
        to << message["to"].toString();
        QCOMPARE(message["subject"].toString(), QStringLiteral("Samples for you"));
        QStringList entries = entryNames(message);
        entries.sort();
        QCOMPARE(entries, samples);
    }
    QCOMPARE(to, QStringList({"ann@example.org", "bob@example.net"}));
    // The archive made for the run must not remain in the application folder.
    QVERIFY(!QFile::exists(run.appFolder() + "/Files.zip"));
}

void RealProgramTest::partsToDraftsFolder()
{
    if (!sampleFilesCanBeLoaded())
        QSKIP("This build has no sample-file loading yet");
    ProgramUnderTest run;
    QVERIFY(run.install());
    // Three samples of 20,000 random bytes; under a limit of 40,000 bytes a message
    // carries one of them.
    const QString samples = run.appFolder() + "/Samples";
    // The shipped samples are removed so that only the three random files are loaded.
    for (const QString& name : QDir(samples).entryList(QDir::Files))
        QVERIFY(QFile::remove(samples + "/" + name));
    QStringList names = {"one.bin", "two.bin", "three.bin"};
    for (const QString& name : names) {
        // Random bytes barely compress, so each file stays close to 20,000 bytes inside an
        // archive.
        QByteArray bytes(20000, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = static_cast<char>(QRandomGenerator::global()->generate());
        writeFile(samples + "/" + name, bytes);
    }
    // 0.04 MB is the 40,000-byte limit. Two files together are over 40,000 bytes, so each message
    // carries one file. That gives 3 parts per recipient and 6 messages for 2 recipients.
    run.configure({{"Parcelwick/Subject", "Photos"}, {"Mail/MessageLimitMB", "0.04"}});
    QVERIFY2(run.startOverSamples(), "the window or its question about the sample folder");
    // y answers the question about the message size, and the run goes on with split messages.
    QVERIFY2(answerDialog("y"), "no question about the message size");
    QVERIFY2(answerDialog("Return"), "no \"Done.\"");

    const QStringList files = messageFiles(run.drafts());
    QCOMPARE(files.size(), 6);
    QMap<QString, QStringList> entriesOf;
    QMap<QString, QStringList> subjectsOf;
    for (const QJsonValue& value : readMessages(files)) {
        const QJsonObject message = value.toObject();
        const QString to = message["to"].toString();
        subjectsOf[to] << message["subject"].toString();
        entriesOf[to] << entryNames(message);
        // Each written message file must be under the limit.
        QVERIFY(QFileInfo(message["file"].toString()).size() < 40000);
    }
    names.sort();
    for (const QString& to :
         {QStringLiteral("ann@example.org"), QStringLiteral("bob@example.net")}) {
        subjectsOf[to].sort();
        QCOMPARE(subjectsOf[to], QStringList({"Photos (part 1 of 3)", "Photos (part 2 of 3)",
                                              "Photos (part 3 of 3)"}));
        entriesOf[to].sort();
        QCOMPARE(entriesOf[to], names);
    }
    QCOMPARE(QDir(run.appFolder()).entryList({"*.zip"}, QDir::Files), QStringList());
    QCOMPARE(runFolders(run.appFolder()), QStringList());
}

void RealProgramTest::startupAdviceNamesTheChosenProgram_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("draftsFolder");
    // @settings is replaced by the real path in the test.
    QTest::addColumn<QStringList>("expected"); // "@settings" is the settings file

    const QString settings = QStringLiteral("in section [Mail] of the settings file @settings");
    QTest::newRow("kmail not installed")
        << "kmail" << QString()
        << QStringList{"KMail does not appear to be installed on this computer", "Client=kmail",
                       settings};
    QTest::newRow("thunderbird without account")
        << "thunderbird" << QString()
        << QStringList{"Thunderbird has no mail account yet", "set up your mail account first",
                       "Client=drafts", settings};
    // Folders cannot be created under /proc, so making the drafts folder fails at start.
    QTest::newRow("drafts folder cannot be made")
        << "drafts"
        << "/proc/parcelwick-drafts"
        << QStringList{"Cannot create the drafts folder /proc/parcelwick-drafts: ", "DraftsFolder",
                       settings};
}

void RealProgramTest::startupAdviceNamesTheChosenProgram()
{
    QFETCH(QString, client);
    QFETCH(QString, draftsFolder);
    QFETCH(QStringList, expected);

    QTemporaryDir root;
    const QString appFolder = root.filePath("app");
    QVERIFY(copyTree(qEnvironmentVariable("PARCELWICK_APP_DIR"), appFolder));
    {
        QSettings settings(settingsFileIn(root), QSettings::IniFormat);
        settings.setValue("Mail/Client", client);
        // An empty value leaves DraftsFolder unset.
        if (!draftsFolder.isEmpty())
            settings.setValue("Mail/DraftsFolder", draftsFolder);
    }
    StandInPath path(root.filePath("bin")); // no mail program there but a Thunderbird
    path.addRecordingProgram("thunderbird");
    // A profile without an identity produces the "no mail account yet" advice.
    HomeFolder(root.path()).addThunderbirdProfile(HomeFolder::PrefsWithoutIdentity);

    QProcess program;
    QProcessEnvironment environment = environmentIn(root.path());
    // PATH holds only the bin folder, so no other mail program on the machine can be found.
    environment.insert("PATH", root.filePath("bin"));
    QVERIFY(startProgram(program, appFolder, environment));

    const QString text = copyAndCloseBox(1); // the advice comes before the main window
    // Every row must also say that the program closes.
    for (QString part : expected + QStringList{"Parcelwick closes now"}) {
        part.replace("@settings", settingsFileIn(root));
        QVERIFY2(text.contains(part), qPrintable(text + "\n--- lacks ---\n" + part));
    }
    // No row's advice may name that mail client.
    QVERIFY2(!text.contains("Outlook"), qPrintable(text));
    // After the box closes the program must end by itself, without a terminate.
    QVERIFY2(program.waitForFinished(15000), "the program did not end after the advice");
}

void RealProgramTest::runBoxNamesTheReason()
{
    QTemporaryDir root;
    const QString appFolder = root.filePath("app");
    const QString drafts = root.filePath("Mail drafts");
    QVERIFY(copyTree(qEnvironmentVariable("PARCELWICK_APP_DIR"), appFolder));
    {
        QSettings settings(settingsFileIn(root), QSettings::IniFormat);
        settings.setValue("Mail/Client", "drafts");
        // The value starts with ~/, and the test expects the folder at root/Mail drafts; the check
        // below confirms that path.
        settings.setValue("Mail/DraftsFolder", "~/Mail drafts");
    }
    QProcess program;
    QVERIFY(startProgram(program, appFolder, environmentIn(root.path())));
    QVERIFY2(waitForWindowCount(1), "the main window did not come up");
    QVERIFY2(QFileInfo(drafts).isDir(), "the drafts folder is taken from the home folder");

    // The folder turns into a file while the program runs.
    QVERIFY(QDir(drafts).removeRecursively());
    // With the folder replaced by a file, making the drafts folder fails during the run rather
    // than at start.
    writeFile(drafts, "not a folder");
    clickButton(programWindows().at(0), 2); // Start Zipping and Compose Email
    // Two windows: the main window and the box over it.
    const QString text = copyAndCloseBox(2);

    program.terminate();
    program.waitForFinished(5000);
    for (const QString& part :
         {QStringLiteral("Cannot create the drafts folder ") + drafts + ": ",
          QStringLiteral("Choose a folder you can write to with DraftsFolder"),
          QStringLiteral("in section [Mail] of the settings file ") + settingsFileIn(root)})
        QVERIFY2(text.contains(part), qPrintable(text + "\n--- lacks ---\n" + part));
}

void RealProgramTest::fileSizeLimitIsAWriteFailure()
{
    // A file-size limit below the message's size: the write fails with "File too large"
    // instead of the system ending the program.
    QTemporaryDir root;
    const QString appFolder = root.filePath("app");
    QVERIFY(copyTree(qEnvironmentVariable("PARCELWICK_APP_DIR"), appFolder));
    {
        QSettings settings(settingsFileIn(root), QSettings::IniFormat);
        settings.setValue("Mail/Client", "drafts");
        settings.setValue("Mail/DraftsFolder", root.filePath("drafts"));
        settings.setValue("Parcelwick/Emails", "ann@example.org|MySeparator|");
    }
    // 50 KB that do not shrink: the archive fits under the limit, its base64 message not.
    const QString file = root.filePath("noise.bin");
    {
        QFile noise(file);
        QVERIFY(noise.open(QIODevice::WriteOnly));
        // A fixed starting state with the shift-and-xor steps gives the same noise on every run,
        // and the noise does not compress.
        quint32 state = 2463534242u;
        QByteArray bytes(50000, Qt::Uninitialized);
        for (char& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state);
        }
        noise.write(bytes);
    }
    QProcess program;
    program.setProcessEnvironment(environmentIn(root.path()));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // prlimit caps the size of any file the program writes at 60,000 bytes. The 50,000-byte
    // archive fits under that cap. Its base64 message takes about 4/3 of that, roughly 66,700
    // bytes, so the program's write crosses the cap.
    program.start("prlimit", {"--fsize=60000", "--", appFolder + "/parcelwick", file});
    QVERIFY2(program.waitForStarted() && waitForWindowCount(1), "the main window did not come up");
    clickButton(programWindows().at(0), 2); // Start Zipping and Compose Email
    const QString text = copyAndCloseBox(2);
    // The state is read before terminate, which would otherwise make it not running in every case.
    const bool stillRunning = program.state() == QProcess::Running;
    program.terminate();
    program.waitForFinished(5000);
    QVERIFY2(stillRunning, "the program ended at the limit");
    QVERIFY2(text.contains("File too large"), qPrintable(text));
    QVERIFY2(!text.contains("Done."), qPrintable(text));
}

namespace {
// One running copy of the program, its windows found by its process id.
class Instance
{
public:
    Instance(const QString& program, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
    }
    ~Instance()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QStringList windows() const
    {
        // Boxes carry the same title as the main window, so a count of 2 means a box is open.
        // Searching by pid keeps one instance's windows apart from the other's.
        return xdotool({"search", "--all", "--onlyvisible", "--pid",
                        QString::number(m_process.processId()), "--name", "^" + Title + "$"})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool waitForWindows(int count, int timeoutMs = 30000) const
    {
        // Polls every 100 ms until exactly count windows are visible, for up to timeoutMs.
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            if (windows().size() == count)
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    // Waits for the main window and puts it at x, so that windows do not overlap.
    bool showAt(int x)
    {
        if (!waitForWindows(1))
            return false;
        m_window = windows().at(0);
        // --sync waits until the move is done; the callers use x 0 and 640 so two windows sit side
        // by side.
        xdotool({"windowmove", "--sync", m_window, QString::number(x), "0"});
        return true;
    }
    void click(int button) { clickButton(m_window, button); }
    // Answers this instance's open dialog with a key, giving the dialog the keyboard
    // first (another instance's dialog may have it).
    bool answer(const QString& key)
    {
        if (!waitForWindows(2))
            return false;
        // As in copyAndCloseBox, this gives the box time to come up fully before its id is taken.
        QTest::qWait(300);
        QStringList dialogs = windows();
        dialogs.removeAll(m_window);
        // Removing the main window must leave exactly one window, the dialog.
        if (dialogs.size() != 1)
            return false;
        xdotool({"windowfocus", "--sync", dialogs.at(0)});
        xdotool({"key", key});
        // Success means the dialog closed and only the main window is left.
        return waitForWindows(1);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QString m_window;
};

// A user of the program: own settings, recipients and files (recorded as the sample
// files, so that "Load Sample/Example Files" lists them), sharing the drafts folder.
struct User
{
    QString name;
    QStringList recipients;
    QStringList files;
};

QProcessEnvironment environmentFor(const QString& root, const User& user)
{
    const QString home = root + "/" + user.name;
    {
        QSettings settings(home + "/config/Quorvane/Quorvane.conf", QSettings::IniFormat);
        settings.setValue("Parcelwick/Emails",
                          user.recipients.join("|MySeparator|") + "|MySeparator|");
        settings.setValue("Parcelwick/Subject", "From " + user.name);
        // The file paths, joined with '|', are stored through ScrambleText under
        // Parcelwick/Snapshot.
        settings.setValue("Parcelwick/Snapshot", ScrambleText(user.files.join('|'), "fernmoss"));
        settings.setValue("Mail/Client", "drafts");
        settings.setValue("Mail/DraftsFolder", root + "/drafts");
    }
    QProcessEnvironment environment = environmentIn(home);
    // Both users share this cache, so in the cache row both runs land in the same run place.
    environment.insert("XDG_CACHE_HOME", root + "/cache"); // one cache folder for both
    // A session of its own, as another user has: here without a bus, so that no bus
    // started for the X display (dbus-x11) joins the users' programs into one.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus");
    return environment;
}

// The application folder with an archiver that waits before it packs.
bool makeSlowAppFolder(const QString& appFolder, int seconds)
{
    // The real archiver is renamed to zip.real. The script takes its name, sleeps, and then execs
    // zip.real with the same arguments.
    if (!copyTree(qEnvironmentVariable("PARCELWICK_APP_DIR"), appFolder) ||
        installArchiver(appFolder).isEmpty() ||
        !QFile::rename(appFolder + "/zip", appFolder + "/zip.real"))
        return false;
    // "$(dirname "$0")" finds zip.real next to the script, so it also works when started from the
    // read-only view.
    StandInPath::writeProgram(appFolder + "/zip",
                              QString("#!/bin/sh\nsleep %1\nexec \"$(dirname \"$0\")/zip.real\" "
                                      "\"$@\"\n")
                                  .arg(seconds)
                                  .toUtf8());
    return true;
}

QStringList makeFiles(const QString& folder, const QStringList& names, int size = 0)
{
    // Without a size, the content names the file and its folder, so files of the same name in
    // different folders differ.
    QDir().mkpath(folder);
    QStringList paths;
    for (const QString& name : names) {
        paths << folder + "/" + name;
        QByteArray content = name.toUtf8() + " of " + folder.toUtf8();
        if (size > 0) {
            content.resize(size);
            // Seed 3 is fixed, so every file of the same size gets the same bytes on every call;
            // size / 4 words are filled.
            QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(content.data()), size / 4);
        }
        writeFile(paths.last(), content);
    }
    return paths;
}

// To and the archive's entry names of every message file in folder.
QMap<QString, QStringList> entriesByRecipient(const QString& folder)
{
    QMap<QString, QStringList> entries;
    for (const QJsonValue& value : readMessages(messageFiles(folder))) {
        const QJsonObject message = value.toObject();
        QStringList names;
        // The first attachment is a temporary non-const object, so a missing zipEntries key reads
        // as null and the message is recorded as <not a zip>.
        const QJsonValue zip = message["attachments"].toArray().at(0).toObject()["zipEntries"];
        for (const QJsonValue& entry : zip.toArray())
            names << entry.toObject()["name"].toString();
        if (zip.isNull())
            names << "<not a zip>";
        // A later message to the same recipient replaces the earlier one's names.
        entries[message["to"].toString()] = names;
    }
    return entries;
}

QStringList fileNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// A read-only view of folder at view (a bind mount), for the life of the object.
struct ReadOnlyView
{
    ReadOnlyView(const QString& folder, const QString& view) : path(view)
    {
        QDir().mkpath(view);
        const QByteArray target = QFile::encodeName(view);
        // The bind mount is made first and remounted read-only second, because Linux ignores
        // MS_RDONLY on the first bind. If the remount fails, the view is detached so no writable
        // view is left.
        mounted = ::mount(QFile::encodeName(folder).constData(), target.constData(), nullptr,
                          MS_BIND, nullptr) == 0;
        if (mounted && ::mount(nullptr, target.constData(), nullptr,
                               MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::umount2(target.constData(), MNT_DETACH);
            mounted = false;
        }
    }
    ~ReadOnlyView()
    {
        // MNT_DETACH unmounts even while files in the view are still in use.
        if (mounted)
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    QString path;
    bool mounted = false;
};
} // namespace

void RealProgramTest::twoInstancesAtOnce_data()
{
    QTest::addColumn<bool>("inCache");
    QTest::newRow("same application folder") << false;
    QTest::newRow("same cache folder") << true;
}

void RealProgramTest::twoInstancesAtOnce()
{
    QFETCH(bool, inCache);
    QTemporaryDir root;
    const QString appFolder = root.filePath("app");
    QVERIFY(makeSlowAppFolder(appFolder, 2));
    QString program = appFolder + "/parcelwick";
    // Declared before the instances, so it is destroyed after them: the programs are killed before
    // the view is unmounted.
    std::unique_ptr<ReadOnlyView> readOnly;
    if (inCache) {
        readOnly = std::make_unique<ReadOnlyView>(appFolder, root.filePath("app-ro"));
        if (!readOnly->mounted)
            QSKIP("A read-only view of the application folder cannot be mounted here");
        program = readOnly->path + "/parcelwick";
    }
    // With a read-only application folder, runs must go to the cache folder under XDG_CACHE_HOME;
    // in the other row they go into the application folder.
    const QString runPlace = inCache ? root.filePath("cache/Parcelwick/parcelwick") : appFolder;
    const User alice{"alice",
                     {"a1@a.example", "a2@a.example", "a3@a.example"},
                     makeFiles(root.filePath("alice-files"), {"alpha.txt", "alpha-2.txt"})};
    const User bob{"bob", {"b1@b.example"}, makeFiles(root.filePath("bob-files"), {"beta.txt"})};
    StandInPath path(root.filePath("bin"));
    path.addScript("xdg-open", "#!/bin/sh\nexit 0\n");

    Instance first(program, environmentFor(root.path(), alice));
    QVERIFY2(first.showAt(0), "the first window did not come up");
    Instance second(program, environmentFor(root.path(), bob));
    QVERIFY2(second.showAt(640), "the second window did not come up");
    for (Instance* instance : {&first, &second}) {
        instance->click(11); // Load Sample/Example Files: the user's own files
        QVERIFY2(instance->answer("Escape"), "no question about the sample folder");
    }
    // Clicked back to back with a 2-second archiver, so the two runs overlap.
    first.click(2);
    second.click(2);

    // Both runs work at once, each in a folder of its own.
    QTRY_COMPARE_WITH_TIMEOUT(runFolders(runPlace).size(), 2, 10000);
    if (inCache)
        QVERIFY(runFolders(appFolder).isEmpty());
    // Each says "Done." when its messages are made.
    QVERIFY2(first.answer("Return"), "the first run did not end");
    QVERIFY2(second.answer("Return"), "the second run did not end");
    // 3 recipients of alice plus 1 of bob make 4 messages.
    QTRY_COMPARE_WITH_TIMEOUT(messageFiles(root.filePath("drafts")).size(), 4, 10000);

    QMap<QString, QStringList> expected;
    // Each recipient must have received the files of the user who sent to them, and nothing else.
    for (const User& user : {alice, bob}) {
        for (const QString& recipient : user.recipients)
            expected[recipient] = fileNames(user.files);
    }
    QCOMPARE(entriesByRecipient(root.filePath("drafts")), expected);
    QCOMPARE(first.windows().size(), 1);
    QCOMPARE(second.windows().size(), 1);
    QVERIFY(runFolders(runPlace).isEmpty());
}

void RealProgramTest::killedDuringRun_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("while archiving") << "archiving";
    QTest::newRow("while writing a message") << "writing";
    QTest::newRow("after a message") << "written";
}

void RealProgramTest::killedDuringRun()
{
    QFETCH(QString, moment);
    QTemporaryDir root;
    const QString appFolder = root.filePath("app");
    const QString drafts = root.filePath("drafts");
    QVERIFY(makeSlowAppFolder(appFolder, 1));
    const User user{"carol",
                    {"c1@c.example", "c2@c.example", "c3@c.example"},
                    makeFiles(root.filePath("files"), {"big.bin"}, 30 << 20) +
                        makeFiles(root.filePath("files"), {"small.txt"})};
    const QProcessEnvironment environment = environmentFor(root.path(), user);
    // Its messages are over the default size limit; no question stops the run here.
    QSettings(root.filePath("carol/config/Quorvane/Quorvane.conf"), QSettings::IniFormat)
        .setValue("Mail/MessageLimitMB", "0");
    StandInPath path(root.filePath("bin"));
    path.addScript("xdg-open", "#!/bin/sh\nexit 0\n");

    {
        Instance instance(appFolder + "/parcelwick", environment);
        QVERIFY(instance.showAt(0));
        instance.click(11);
        QVERIFY(instance.answer("Escape"));
        instance.click(2);
        // The three moments are seen as a run folder present, a hidden .parcelwick-draft-* file in
        // drafts, and a finished message file.
        const auto reached = [&] {
            if (moment == "archiving")
                return !runFolders(appFolder).isEmpty();
            if (moment == "writing")
                return !QDir(drafts)
                            .entryList({".parcelwick-draft-*"}, QDir::Files | QDir::Hidden)
                            .isEmpty();
            return !messageFiles(drafts).isEmpty();
        };
        QElapsedTimer waited;
        waited.start();
        while (!reached() && waited.elapsed() < 60000)
            QTest::qWait(2);
        QVERIFY2(reached(), "the run never got there");
        ::kill(pid_t(instance.process().processId()), SIGKILL);
        QVERIFY(instance.process().waitForFinished(10000));
    }
    QTest::qWait(500);
    // Whatever carries a message's name is a whole message with its whole archive.
    for (const QStringList& entries : entriesByRecipient(drafts))
        QCOMPARE(entries, fileNames(user.files));

    {
        // A fresh start must clean up what the killed run left; its destructor kills it again
        // before the checks.
        Instance next(appFolder + "/parcelwick", environment);
        QVERIFY2(next.showAt(0), "the next start did not come up");
    }
    QCOMPARE(runFolders(appFolder), QStringList());
    // No hidden file may remain in the drafts folder.
    QCOMPARE(QDir(drafts).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")),
             QStringList());
    QSettings settings(root.filePath("carol/config/Quorvane/Quorvane.conf"), QSettings::IniFormat);
    // The settings file must still parse after the kill, with recipients and subject intact.
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value("Parcelwick/Emails").toString(),
             user.recipients.join("|MySeparator|") + "|MySeparator|");
    QCOMPARE(settings.value("Parcelwick/Subject").toString(), QString("From carol"));
}

void RealProgramTest::endedBySignalDuringRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void RealProgramTest::endedBySignalDuringRun()
{
    QFETCH(int, signal);
    QTemporaryDir root;
    const QString appFolder = root.filePath("app");
    // The 5-second archiver makes sure the signal arrives while the run is still going.
    QVERIFY(makeSlowAppFolder(appFolder, 5));
    const User user{"dave", {"d1@d.example"}, makeFiles(root.filePath("files"), {"a.txt"})};
    StandInPath path(root.filePath("bin"));
    path.addScript("xdg-open", "#!/bin/sh\nexit 0\n");

    Instance instance(appFolder + "/parcelwick", environmentFor(root.path(), user));
    QVERIFY(instance.showAt(0));
    instance.click(11);
    QVERIFY(instance.answer("Escape"));
    instance.click(2);
    QTRY_VERIFY_WITH_TIMEOUT(!runFolders(appFolder).isEmpty(), 30000);
    ::kill(pid_t(instance.process().processId()), signal);
    // It ends as a close does, at once, with its run's folder removed.
    QVERIFY(instance.process().waitForFinished(20000));
    // NormalExit means the program caught the signal and exited itself; death by the signal would
    // show as CrashExit.
    QCOMPARE(instance.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(runFolders(appFolder), QStringList());
    // The run was cut short, so no message may have been written.
    QCOMPARE(messageFiles(root.filePath("drafts")), QStringList());
}

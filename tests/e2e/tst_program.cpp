// Starts the real program under an X server and looks at its window as a user would.
#include "form1.h"
#include "realwindow.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

// Each slot starts the built program from PARCELWICK_APP_DIR with a temporary home and finds its
// window through xdotool. Clicks go through xdotool, and closing goes through close-window.py. The
// checks read what the program left in config/Quorvane/Quorvane.conf under that home.
class ProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void windowOpensAndClosingSavesRecipients();
    void recipientsSurviveAKill();
    void damagedSettingsAreResetOnce();

private:
    // Waits up to ten seconds for the program to finish, then gives whatever it wrote to standard
    // output, trimmed. If the wait times out, that is only the output produced so far.
    static QString run(const QString& program, const QStringList& arguments);
};

namespace {
// The program with its own home, configuration and cache folders, under the X server.
class Program
{
public:
    explicit Program(const QTemporaryDir& home)
    {
        QProcessEnvironment env = RealWindow::environmentIn(home.path());
        // No mail program to find: settings that lost their choice fall back to drafts.
        env.insert("PATH", home.filePath("no-programs"));
        m_process.setProcessEnvironment(env);
        // The program's own output goes straight into the test log, so nothing has to read its
        // channels.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    // The kill runs on every exit path. So a QVERIFY that fails and returns early does not leave a
    // program window behind for the next test's window search.
    ~Program()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    static QString settingsFile(const QTemporaryDir& home)
    {
        return home.filePath("config/Quorvane/Quorvane.conf");
    }
    bool start()
    {
        // With PARCELWICK_APP_DIR unset, the path becomes "/parcelwick", and start then returns
        // false rather than running something else.
        m_process.start(qEnvironmentVariable("PARCELWICK_APP_DIR") + "/parcelwick", {});
        return m_process.waitForStarted();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

QString xdotool(const QStringList& arguments)
{
    // Gives empty text when xdotool is missing or fails, which the callers then see as no window.
    QProcess tool;
    tool.start("xdotool", arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The visible windows titled "Parcelwick": the main window and the program's boxes.
QStringList programWindows()
{
    // The anchored pattern counts only windows whose title is exactly Parcelwick; xdotool prints
    // one window id per line.
    return xdotool({"search", "--onlyvisible", "--name", "^Parcelwick$"})
        .split('\n', Qt::SkipEmptyParts);
}

// Waits until exactly one such window shows, and gives it.
QString theOneWindow()
{
    // Polls every 100 ms, up to 200 times (20 s). While a message box and the main window show
    // together, the count is two, so the loop keeps waiting. An empty result means one window
    // never showed alone.
    for (int waited = 0; waited < 20000; waited += 100) {
        const QStringList windows = programWindows();
        if (windows.size() == 1)
            return windows.first();
        QTest::qWait(100);
    }
    return {};
}

bool isMainWindow(const QString& window)
{
    // The main window is told apart from the program's boxes by its size alone.
    return xdotool({"getwindowgeometry", window}).contains("Geometry: 536x569");
}

void clickButton(const QString& window, int number)
{
    // A fresh Form1 that is never shown is used only to learn where the button sits. The point is
    // mapped into the form's coordinates, so the click lands right only if the real window lays
    // out the same. "--sync" waits for the pointer to arrive before clicking.
    Form1 layout;
    const QPushButton* button = layout.pushButton(number);
    const QPoint inWindow = button->mapTo(&layout, button->rect().center());
    xdotool({"mousemove", "--sync", "--window", window, QString::number(inWindow.x()),
             QString::number(inWindow.y()), "click", "1"});
}

void seedSettings(const QTemporaryDir& home)
{
    // The file is written when seed goes out of scope at the end of this function, before any
    // program is started.
    QSettings seed(Program::settingsFile(home), QSettings::IniFormat);
    seed.setValue("Mail/Client", "drafts");
    seed.setValue("Mail/DraftsFolder", home.filePath("drafts"));
}

QString storedValue(const QTemporaryDir& home, const QString& key)
{
    // A new QSettings on each call rereads the file, so QTRY polling sees the program's latest
    // write. "(absent)" tells a missing key from an empty one.
    return QSettings(Program::settingsFile(home), QSettings::IniFormat)
        .value(key, "(absent)")
        .toString();
}
} // namespace

QString ProgramTest::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void ProgramTest::windowOpensAndClosingSavesRecipients()
{
    QTemporaryDir home;
    const QString settingsFile = home.filePath("config/Quorvane/Quorvane.conf");
    {
        QSettings seed(settingsFile, QSettings::IniFormat);
        // The stored list holds an empty entry between two separators, which closing must drop.
        seed.setValue("Parcelwick/Emails", "a@x.org|MySeparator||MySeparator|b@y.org|MySeparator|");
        seed.setValue("Mail/Client", "drafts");
        seed.setValue("Mail/DraftsFolder", home.filePath("drafts"));
    }

    QProcess program;
    program.setProcessEnvironment(RealWindow::environmentIn(home.path()));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qEnvironmentVariable("PARCELWICK_APP_DIR") + "/parcelwick", {});
    QVERIFY(program.waitForStarted());

    QString window;
    // The assignment inside the condition keeps the first window id once the search returns any.
    // The check retries for up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(
        !(window = run("xdotool", {"search", "--onlyvisible", "--name", "^Parcelwick$"})
                       .section('\n', 0, 0))
             .isEmpty(),
        20000);

    const QString geometry = run("xdotool", {"getwindowgeometry", window});
    QVERIFY2(geometry.contains("Geometry: 536x569"), qPrintable(geometry));

    // Closing the window saves the recipient list, without the empty entry.
    // Debian's own Python, which has python3-xlib.
    run("/usr/bin/python3", {QFINDTESTDATA("close-window.py"), window});
    // The program must end by itself after the window closes, with a normal exit and code 0.
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QSettings saved(settingsFile, QSettings::IniFormat);
    QCOMPARE(saved.value("Parcelwick/Emails").toString(),
             QString("a@x.org|MySeparator|b@y.org|MySeparator|"));
    // The subject is expected to be "My Subject" although the seed held none.
    QCOMPARE(saved.value("Parcelwick/Subject").toString(), QString("My Subject"));
}

void ProgramTest::recipientsSurviveAKill()
{
    QTemporaryDir home;
    seedSettings(home);
    Program program(home);
    QVERIFY(program.start());
    const QString window = theOneWindow();
    QVERIFY(isMainWindow(window));

    clickButton(window, 7); // Load Sample/Example Emails
    const QString expected = "support@parcelwick.example|MySeparator|"
                             "hello@parcelwick.example|MySeparator|";
    // Saved while the window stays open, within a moment of the change.
    QTRY_COMPARE_WITH_TIMEOUT(storedValue(home, "Parcelwick/Emails"), expected, 5000);
    // A kill gives the program no chance to save on exit, so it shows as a crash. The value read
    // afterwards must therefore have been written while the window was open.
    program.process().kill();
    QVERIFY(program.process().waitForFinished(5000));
    QCOMPARE(program.process().exitStatus(), QProcess::CrashExit);
    QCOMPARE(storedValue(home, "Parcelwick/Emails"), expected);
}

void ProgramTest::damagedSettingsAreResetOnce()
{
    QTemporaryDir home;
    const QString file = Program::settingsFile(home);
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    // UTF-16LE with a byte-order mark and CRLF line ends: content the program is expected to treat
    // as damaged. It must keep a byte-for-byte copy and start over.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray damaged = utf16.encode(QString("[Mail]\r\nClient=drafts\r\nDraftsFolder=") +
                                            home.filePath("drafts") + "\r\n");
    {
        QFile write(file);
        QVERIFY(write.open(QIODevice::WriteOnly));
        write.write(damaged);
    }

    // The message about the reset comes before the window shows.
    {
        // The block makes Program's destructor run before the copies are counted.
        Program program(home);
        QVERIFY(program.start());
        const QString box = theOneWindow();
        QVERIFY(!box.isEmpty());
        QVERIFY2(!isMainWindow(box), "the window came up without a word about the settings");
        QTest::qWait(300); // until the box has the keyboard focus
        xdotool({"key", "Return"});
        const QString window = theOneWindow();
        QVERIFY(isMainWindow(window));
        QCOMPARE(programWindows().size(), 1);

        // Closing saves without a false failure box: the program ends by itself.
        run("/usr/bin/python3", {QFINDTESTDATA("close-window.py"), window});
        QVERIFY2(program.process().waitForFinished(10000), "the program did not end");
        QCOMPARE(program.process().exitCode(), 0);
    }
    // Exactly one copy matching Quorvane.damaged-*.conf must exist, holding the damaged bytes
    // unchanged.
    QStringList copies = QDir(QFileInfo(file).path()).entryList({"Quorvane.damaged-*.conf"});
    QCOMPARE(copies.size(), 1);
    QFile copy(QFileInfo(file).path() + "/" + copies.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), damaged);
    QCOMPARE(storedValue(home, "Parcelwick/Subject"), QString("My Subject"));

    // The next start is clean: straight to the window, and no new copy.
    seedSettings(home);
    Program again(home);
    QVERIFY(again.start());
    const QString window = theOneWindow();
    QVERIFY(isMainWindow(window));
    run("/usr/bin/python3", {QFINDTESTDATA("close-window.py"), window});
    QVERIFY(again.process().waitForFinished(10000));
    QCOMPARE(QDir(QFileInfo(file).path()).entryList({"Quorvane.damaged-*.conf"}).size(), 1);
}

QTEST_MAIN(ProgramTest)
#include "tst_program.moc"

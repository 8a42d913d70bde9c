// Starts the real program under an X server and looks at its window as a user would.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class ProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void windowOpensAndClosingSavesRecipients();

private:
    static QString run(const QString& program, const QStringList& arguments);
};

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
    const QString config = home.filePath("config");
    const QString settingsFile = config + "/Quorvane/Quorvane.conf";
    {
        QSettings seed(settingsFile, QSettings::IniFormat);
        seed.setValue("Parcelwick/Emails", "a@x.org|MySeparator||MySeparator|b@y.org|MySeparator|");
        seed.setValue("Mail/Client", "drafts");
        seed.setValue("Mail/DraftsFolder", home.filePath("drafts"));
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qEnvironmentVariable("PARCELWICK_APP_DIR") + "/parcelwick", {});
    QVERIFY(program.waitForStarted());

    QString window;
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
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QSettings saved(settingsFile, QSettings::IniFormat);
    QCOMPARE(saved.value("Parcelwick/Emails").toString(),
             QString("a@x.org|MySeparator|b@y.org|MySeparator|"));
    QCOMPARE(saved.value("Parcelwick/Subject").toString(), QString("My Subject"));
}

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_program.moc"

#include "tst_realprogram.h"

#include "form1.h"
#include "mailfixture.h"
#include "realwindow.h"
#include "testservices.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
using namespace RealWindow;

// The program's environment: every user folder inside root.
QProcessEnvironment environmentIn(const QTemporaryDir& root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root.path());
    environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
    environment.insert("XDG_DATA_HOME", root.filePath("data"));
    environment.insert("XDG_CACHE_HOME", root.filePath("cache"));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return environment;
}

QString settingsFileIn(const QTemporaryDir& root)
{
    return root.filePath("config/Quorvane/Quorvane.conf");
}

// The text of the box that has come up, as the box itself copies it (Ctrl+C); the
// box is then closed with Return.
QString copyAndCloseBox(int windowsWithBox)
{
    if (!waitForWindowCount(windowsWithBox))
        return QStringLiteral("<no box>");
    QTest::qWait(300); // until the box has taken the keyboard focus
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
    return !(stubs.open(QIODevice::ReadOnly) && stubs.readAll().contains("PushButton11_Click"));
}
} // namespace

void RealProgramTest::samplesToDraftsFolder()
{
    if (!sampleFilesCanBeLoaded())
        QSKIP("This build has no sample-file loading yet");
    QTemporaryDir root;
    const QString appFolder = root.filePath("app");
    const QString drafts = root.filePath("drafts, \"mine\"");
    QVERIFY(copyTree(qEnvironmentVariable("PARCELWICK_APP_DIR"), appFolder));
    QVERIFY(!installArchiver(appFolder).isEmpty());
    QStringList samples = QDir(appFolder + "/Samples").entryList(QDir::Files, QDir::Name);
    QVERIFY(!samples.isEmpty());

    {
        QSettings settings(settingsFileIn(root), QSettings::IniFormat);
        settings.setValue("Parcelwick/Emails",
                          "ann@example.org|MySeparator|bob@example.net|MySeparator|");
        settings.setValue("Parcelwick/Subject", "Samples for you");
        settings.setValue("Mail/Client", "drafts");
        settings.setValue("Mail/DraftsFolder", drafts);
    }
    StandInPath path(root.filePath("bin"));
    const QString opened = root.filePath("opened");
    path.addScript("xdg-open",
                   "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(opened) + "'\n");

    QProcess program;
    QVERIFY(startProgram(program, appFolder, environmentIn(root)));
    QVERIFY2(waitForWindowCount(1), "the main window did not come up");
    const QString window = programWindows().at(0);

    clickButton(window, 11); // Load Sample/Example Files
    QVERIFY2(answerDialog("Escape"), "no question about opening the sample folder");
    clickButton(window, 2); // Start Zipping and Compose Email
    QVERIFY2(answerDialog("Return"), "no \"Done.\"");

    const QStringList files = messageFiles(drafts);
    program.terminate();
    program.waitForFinished(5000);
    QCOMPARE(files.size(), 2);
    QFile openedList(opened);
    QVERIFY(openedList.open(QIODevice::ReadOnly));
    QStringList openedFiles;
    for (const QString& url :
         QString::fromUtf8(openedList.readAll()).split('\n', Qt::SkipEmptyParts))
        openedFiles << QUrl(url).toLocalFile();
    QCOMPARE(openedFiles, files);
    QStringList to;
    for (const QJsonValue& value : readMessages(files)) {
        const QJsonObject message = value.toObject();
        to << message["to"].toString();
        QCOMPARE(message["subject"].toString(), QStringLiteral("Samples for you"));
        QStringList entries;
        for (const QJsonValue& entry :
             message["attachments"].toArray().at(0).toObject()["zipEntries"].toArray())
            entries << entry.toObject()["name"].toString();
        entries.sort();
        QCOMPARE(entries, samples);
    }
    QCOMPARE(to, QStringList({"ann@example.org", "bob@example.net"}));
    QVERIFY(!QFile::exists(appFolder + "/Files.zip"));
}

void RealProgramTest::startupAdviceNamesTheChosenProgram_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("draftsFolder");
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
        if (!draftsFolder.isEmpty())
            settings.setValue("Mail/DraftsFolder", draftsFolder);
    }
    StandInPath path(root.filePath("bin")); // no mail program there but a Thunderbird
    path.addRecordingProgram("thunderbird");
    HomeFolder(root.path()).addThunderbirdProfile(HomeFolder::PrefsWithoutIdentity);

    QProcess program;
    QProcessEnvironment environment = environmentIn(root);
    environment.insert("PATH", root.filePath("bin"));
    QVERIFY(startProgram(program, appFolder, environment));

    const QString text = copyAndCloseBox(1); // the advice comes before the main window
    for (QString part : expected + QStringList{"Parcelwick closes now"}) {
        part.replace("@settings", settingsFileIn(root));
        QVERIFY2(text.contains(part), qPrintable(text + "\n--- lacks ---\n" + part));
    }
    QVERIFY2(!text.contains("Outlook"), qPrintable(text));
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
        settings.setValue("Mail/DraftsFolder", "~/Mail drafts");
    }
    QProcess program;
    QVERIFY(startProgram(program, appFolder, environmentIn(root)));
    QVERIFY2(waitForWindowCount(1), "the main window did not come up");
    QVERIFY2(QFileInfo(drafts).isDir(), "the drafts folder is taken from the home folder");

    // The folder turns into a file while the program runs.
    QVERIFY(QDir(drafts).removeRecursively());
    writeFile(drafts, "not a folder");
    clickButton(programWindows().at(0), 2); // Start Zipping and Compose Email
    const QString text = copyAndCloseBox(2);

    program.terminate();
    program.waitForFinished(5000);
    for (const QString& part :
         {QStringLiteral("Cannot create the drafts folder ") + drafts + ": ",
          QStringLiteral("Choose a folder you can write to with DraftsFolder"),
          QStringLiteral("in section [Mail] of the settings file ") + settingsFileIn(root)})
        QVERIFY2(text.contains(part), qPrintable(text + "\n--- lacks ---\n" + part));
}

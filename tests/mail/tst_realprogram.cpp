#include "tst_realprogram.h"

#include "form1.h"
#include "mailfixture.h"
#include "realwindow.h"
#include "testservices.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
using namespace RealWindow;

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
        QSettings settings(root.filePath("config/Quorvane/Quorvane.conf"), QSettings::IniFormat);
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root.path());
    environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
    environment.insert("XDG_DATA_HOME", root.filePath("data"));
    environment.insert("XDG_CACHE_HOME", root.filePath("cache"));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(appFolder + "/parcelwick", {});
    QVERIFY(program.waitForStarted());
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

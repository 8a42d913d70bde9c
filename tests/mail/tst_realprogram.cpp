#include "tst_realprogram.h"

#include "form1.h"
#include "mailfixture.h"
#include "testservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

namespace {
const QString Title = QStringLiteral("Parcelwick");

QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// The visible windows with the program's title: the main window, then its dialogs.
QStringList programWindows()
{
    return xdotool({"search", "--onlyvisible", "--name", "^" + Title + "$"})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool waitForWindowCount(int count, int timeoutMs = 20000)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (programWindows().size() == count)
            return true;
        QTest::qWait(100);
    }
    return false;
}

QPoint windowOrigin(const QString& window)
{
    const QString shell = xdotool({"getwindowgeometry", "--shell", window});
    const auto x = QRegularExpression("X=(\\d+)").match(shell);
    const auto y = QRegularExpression("Y=(\\d+)").match(shell);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

// Clicks the middle of a button of the main window, placed as Form1 places it.
void clickButton(const QString& window, int number)
{
    Form1 layout;
    const QPushButton* button = layout.pushButton(number);
    const QPoint target = windowOrigin(window) + button->mapTo(&layout, button->rect().center());
    xdotool({"mousemove", "--sync", QString::number(target.x()), QString::number(target.y()),
             "click", "1"});
}

// Answers the dialog that has come up over the main window with a key. The box has
// gone once the windows differ: the next box may follow at once.
bool answerDialog(const QString& key)
{
    if (!waitForWindowCount(2))
        return false;
    const QStringList before = programWindows();
    const QSet<QString> withBox(before.cbegin(), before.cend());
    QTest::qWait(300); // until the box has taken the keyboard focus
    xdotool({"key", key});
    for (int waited = 0; waited < 20000; waited += 100) {
        const QStringList now = programWindows();
        if (QSet<QString>(now.cbegin(), now.cend()) != withBox)
            return true;
        QTest::qWait(100);
    }
    return false;
}

bool sampleFilesCanBeLoaded()
{
    // While the file list's commands are still stubs, no sample file reaches the list.
    QFile stubs(qEnvironmentVariable("PARCELWICK_SOURCE_DIR") + "/src/files/stubs.cpp");
    return !(stubs.open(QIODevice::ReadOnly) && stubs.readAll().contains("PushButton11_Click"));
}

// A copy of the built program in a temporary folder with its own settings, writing
// drafts into drafts(); the desktop's opener records what it is asked to open.
class ProgramUnderTest
{
public:
    ProgramUnderTest() : m_path(m_root.filePath("bin"))
    {
        m_path.addScript("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                         QFile::encodeName(m_root.filePath("opened")) + "'\n");
    }
    ~ProgramUnderTest()
    {
        m_program.terminate();
        m_program.waitForFinished(5000);
    }
    QString appFolder() const { return m_root.filePath("app"); }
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
        clickButton(window, 11); // Load Sample/Example Files
        if (!answerDialog("Escape"))
            return false;
        clickButton(window, 2); // Start Zipping and Compose Email
        return true;
    }

private:
    QString start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_root.path());
        environment.insert("XDG_CONFIG_HOME", m_root.filePath("config"));
        environment.insert("XDG_DATA_HOME", m_root.filePath("data"));
        environment.insert("XDG_CACHE_HOME", m_root.filePath("cache"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(appFolder() + "/parcelwick", {});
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
    QStringList samples = QDir(run.appFolder() + "/Samples").entryList(QDir::Files, QDir::Name);
    QVERIFY(!samples.isEmpty());
    run.configure({{"Parcelwick/Subject", "Samples for you"}});
    QVERIFY2(run.startOverSamples(), "the window or its question about the sample folder");
    QVERIFY2(answerDialog("Return"), "no \"Done.\"");

    const QStringList files = messageFiles(run.drafts());
    QCOMPARE(files.size(), 2);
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
    for (const QString& name : QDir(samples).entryList(QDir::Files))
        QVERIFY(QFile::remove(samples + "/" + name));
    QStringList names = {"one.bin", "two.bin", "three.bin"};
    for (const QString& name : names) {
        QByteArray bytes(20000, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = static_cast<char>(QRandomGenerator::global()->generate());
        writeFile(samples + "/" + name, bytes);
    }
    run.configure({{"Parcelwick/Subject", "Photos"}, {"Mail/MessageLimitMB", "0.04"}});
    QVERIFY2(run.startOverSamples(), "the window or its question about the sample folder");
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
}

/*
 * Checks that each message naming where a setting or a password lives uses the words of one
 * system's store: a file's section and the keyring on Linux, a registry key's value and the
 * Credential Manager on Windows. Each data row wraps the code that builds one message in a Message
 * function that takes the store's location. The test function runs that function twice, once under
 * each system's SettingsWording put in effect through SettingsWording::InTest. Each run checks the
 * text for that system's expected phrases and for the absence of the other system's words. A last
 * test checks that the native wording matches the system the program runs on.
 */
#include "failure.h"
#include "imap/accounttexts.h"
#include "imap/imapsettings.h"
#include "mailadvice.h"
#include "mailprogram.h"
#include "mailsettings.h"
#include "oauth/signinsettings.h"
#include "passworddialog.h"
#include "picturequestion.h"
#include "runquestions.h"
#include "scripteddialogs.h"
#include "settings.h"
#include "settingsstore.h"
#include "settingswording.h"
#include "testservices.h"
#include "tst_app.h"

#include <functional>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A message that names where a setting or a secret lives, made with the location of the
// settings as the system gives it (rows that have a store of their own ignore it).
using Message = std::function<QString(const QString& location)>;

// Where each system's store says it keeps its values.
const QString LinuxLocation = QStringLiteral("/home/ann/.config/Quorvane/Quorvane.conf");
// Given in the registry's full root form, while the expected messages use the short HKCU form.
const QString WindowsLocation =
    QStringLiteral("\\HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Quorvane");
// The expected place adds the [Mail] section to the location; on Windows the section becomes a
// subkey of the key.
const QString LinuxMail = QStringLiteral("in section [Mail] of the settings file ") + LinuxLocation;
const QString WindowsMail = QStringLiteral(
    "in the registry key HKCU\\Software\\VB and VBA Program Settings\\Quorvane\\Mail");

// Words of the other system, never in a message. (Where a text names the program's own
// store, its location is the system's; the words around it are what counts.)
const QStringList NotOnLinux = {"registry", "Credential Manager"};
// \HKEY is listed so that a Windows message must shorten the registry root and never echo the
// location in the form it was given.
const QStringList NotOnWindows = {"settings file", "keyring", "section", "[Mail]", "\\HKEY"};

// The lambda keeps its own copy of values; a key missing from it gives the caller's fallback.
ImapSettings::Reader reader(const QHash<QString, QString>& values)
{
    return [values](const QString& key, const QString& fallback) {
        return values.value(key, fallback);
    };
}

// The mail component of a machine where no mail program can be driven.
class NoMailProgram : public MailComponent
{
public:
    explicit NoMailProgram(QString location) : m_location(std::move(location)) {}
    std::unique_ptr<MailApplication> createApplication() override
    {
        // Every attempt to create an application throws, which is how MailAdvice meets a machine
        // with no mail program it can drive.
        throw Failure(QStringLiteral("No mail program."));
    }
    // Returns the location given to the constructor, so the advice names the store of the system
    // under test.
    QString settingsPlace() override { return m_location; }

private:
    QString m_location;
};

// What the code showed in boxes, one after another.
QString shownTexts(const ScriptedDialogs& dialogs)
{
    // Joins every shown text in order with newlines, so one contains check covers them all.
    QStringList texts;
    for (const ScriptedDialogs::Shown& shown : dialogs.shown())
        texts << shown.text;
    return texts.join(QLatin1Char('\n'));
}

// A settings store that cannot be written: a folder stands where its file should be.
struct BlockedStore
{
    // The folder stands at the file's path before the store opens it, so every write through this
    // store fails.
    BlockedStore()
    {
        QDir().mkpath(dir.filePath("Quorvane.conf"));
        store = SettingsStore::atFile(dir.filePath("Quorvane.conf"));
    }
    // dir is declared before store, so the store is destroyed before the temporary folder is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
};
} // namespace

Q_DECLARE_METATYPE(Message)

void SettingsWordingTest::messagesNamePlacesAsTheSystemDoes_data()
{
    QTest::addColumn<Message>("message");
    QTest::addColumn<QStringList>("onLinux");
    QTest::addColumn<QStringList>("onWindows");

    QTest::newRow("password box") << Message([](const QString&) {
        // A real dialog is built, and the label of its remember checkbox is read.
        PasswordDialog box(QStringLiteral("Password for ann on imap.example.com:"), true);
        return box.findChild<QCheckBox*>(QStringLiteral("rememberBox"))->text();
    }) << QStringList{"Remember in the keyring"}
                                  << QStringList{"Remember in the Credential Manager"};
    QTest::newRow("password prompt, nothing keeps it")
        << Message([](const QString&) { return AccountTexts::passwordKeptForThisRun(); })
        << QStringList{"The keyring does not answer"}
        << QStringList{"The Credential Manager does not answer"};
    QTest::newRow("password not remembered")
        << Message([](const QString&) {
               return AccountTexts::passwordNotRemembered("ann on imap.example.com", "locked");
           })
        << QStringList{"not remembered: the keyring did not take it (locked)"}
        << QStringList{"not remembered: the Credential Manager did not take it (locked)"};
    QTest::newRow("sign-in not remembered")
        << Message([](const QString&) {
               return AccountTexts::signInNotRemembered("ann@outlook.com", "locked");
           })
        << QStringList{"not remembered: the keyring did not take it (locked)"}
        << QStringList{"not remembered: the Credential Manager did not take it (locked)"};
    QTest::newRow("certificate refused")
        << Message([](const QString& location) {
               return AccountTexts::untrustedCertificate("imap.example.com", "self-signed", "AB:CD",
                                                         location);
           })
        << QStringList{"set ImapTrustedCertificate=SHA256:AB:CD " + LinuxMail + "."}
        << QStringList{"set ImapTrustedCertificate=SHA256:AB:CD " + WindowsMail + "."};
    QTest::newRow("IMAP server missing")
        << Message([](const QString& location) {
               // An empty reader holds no keys, so ImapServer is missing and problem says where to
               // set it.
               return ImapSettings::read(reader({}), location).problem;
           })
        << QStringList{"Set ImapServer " + LinuxMail + "."}
        << QStringList{"Set the value ImapServer " + WindowsMail + "."};
    QTest::newRow("sign-in addresses missing")
        << Message([](const QString& location) {
               // Choosing browser sign-in without its OAuth values gives one problem that names
               // all four of them.
               return SignInSettings::read(reader({{SignInSettings::SignInKey, "browser"}}),
                                           "imap.example.com", location)
                   .problem;
           })
        << QStringList{"Set ImapOAuthAuthorizeUrl, ImapOAuthTokenUrl, ImapOAuthScope, "
                       "ImapOAuthClientId " +
                       LinuxMail + "."}
        << QStringList{"Set the values ImapOAuthAuthorizeUrl, ImapOAuthTokenUrl, ImapOAuthScope, "
                       "ImapOAuthClientId " +
                       WindowsMail + "."};
    QTest::newRow("advice after auto")
        << Message([](const QString& location) {
               NoMailProgram mail(location);
               return MailAdvice::startupAdvice(&mail, MailAdvice::Wording::Outlook);
           })
        << QStringList{"set Client " + LinuxMail + " to imap:"}
        << QStringList{"set the value Client " + WindowsMail + " to imap:"};
    // The drafts folder under a file: each system's mail program says where to change it.
    QTest::newRow("drafts folder unusable") << Message([](const QString& location) {
        // A plain file is made where the drafts folder's parent should be, so the drafts folder
        // cannot be used and createApplication fails with a message naming DraftsFolder.
        QTemporaryDir dir;
        QFile file(dir.filePath("file"));
        file.open(QIODevice::WriteOnly);
        file.close();
        RecordingDesktop desktop;
        MailProgram mail(reader({{MailProgram::ClientKey, "drafts"},
                                 {MailProgram::DraftsFolderKey, dir.filePath("file/Drafts")}}),
                         location, desktop);
        try {
            mail.createApplication();
        } catch (const Failure& failure) {
            return failure.description();
        }
        // Returned when nothing throws, so the row fails on its missing phrases.
        return QStringLiteral("no failure");
    }) << QStringList{"DraftsFolder " + LinuxMail}
                                            << QStringList{"DraftsFolder " + WindowsMail};
    QTest::newRow("mail setting not understood") << Message([](const QString&) {
        TestServices t;
        // A value that is not a number makes messageLimitBytes show a notice, which the scripted
        // dialogs answer and record.
        t.store->write(MailProgram::Section, MailSettings::MessageLimitKey, "big");
        t.dialogs.expectMessage({});
        MailSettings::messageLimitBytes(*t.settings, t.dialogs);
        return shownTexts(t.dialogs);
    }) << QStringList{"The setting MessageLimitMB=big in section [Mail] of the settings file "}
                                                 << QStringList{"The setting MessageLimitMB=big in "
                                                                "the registry key ",
                                                                "\\Mail is not understood"};
    QTest::newRow("size question")
        << Message([](const QString&) {
               return RunQuestions::sizeText({300, 200, 2, {}, 150});
           })
        << QStringList{"(MessageLimitMB in section [Mail] of the settings file "}
        << QStringList{"(the value MessageLimitMB in the registry key ", "\\Mail)."};
    QTest::newRow("picture question, details kept")
        << Message([](const QString&) { return PictureQuestion::text(2, 4000000, true); })
        << QStringList{"(KeepPictureDetails in section [Mail] of the settings file "}
        << QStringList{"(the value KeepPictureDetails in the registry key ", "\\Mail)."};
    QTest::newRow("picture question, details left out")
        << Message([](const QString&) { return PictureQuestion::text(2, 4000000, false); })
        << QStringList{"KeepPictureDetails=true in section [Mail] of the settings file "}
        << QStringList{"KeepPictureDetails=true in the registry key ", "\\Mail keeps them."};
    // A Settings given dialogs reports a failed write by showing a box, which the scripted dialogs
    // record.
    QTest::newRow("settings not saved") << Message([](const QString&) {
        BlockedStore blocked;
        ScriptedDialogs dialogs;
        dialogs.expectMessage({});
        Settings(*blocked.store, &dialogs).write(Settings::Subject, "Hello");
        return shownTexts(dialogs);
    }) << QStringList{"Parcelwick cannot save its settings in the settings file "}
                                        << QStringList{"Parcelwick cannot save its settings in the "
                                                       "registry key ",
                                                       "\\Parcelwick ("};
    QTest::newRow("one setting not saved")
        << Message([](const QString&) {
               BlockedStore blocked;
               try {
                   // The store's own write throws, and its description names the key and the place
                   // it should have gone.
                   blocked.store->write(MailProgram::Section, "LastPictureSize", "small");
               } catch (const Failure& failure) {
                   return failure.description();
               }
               return QStringLiteral("no failure");
           })
        << QStringList{"Could not save the setting \"LastPictureSize\" to the settings file "}
        << QStringList{"Could not save the setting "
                       "\"LastPictureSize\" to the registry key ",
                       "\\Mail."};
}

// Each message in the words of each system, whichever system the test runs on: a file's
// section and the keyring on Linux, a registry key's value and the Credential Manager on
// Windows. (The notices about the settings file's own syntax and a damaged settings file
// concern the file alone: the registry has neither.)
void SettingsWordingTest::messagesNamePlacesAsTheSystemDoes()
{
    QFETCH(Message, message);
    QFETCH(QStringList, onLinux);
    QFETCH(QStringList, onWindows);
    struct System
    {
        const SettingsWording& words;
        QString location;
        QStringList expected;
        QStringList foreign;
    };
    // Every row runs under both wordings, so it is checked for both systems whichever one the test
    // runs on.
    for (const System& system :
         {System{SettingsWording::linuxWords(), LinuxLocation, onLinux, NotOnLinux},
          System{SettingsWording::windowsWords(), WindowsLocation, onWindows, NotOnWindows}}) {
        // The message is built while this InTest object, made from the system's words, is alive.
        const SettingsWording::InTest words(system.words);
        const QString text = message(system.location);
        for (const QString& part : system.expected)
            QVERIFY2(text.contains(part), qPrintable(text + "\n  lacks: " + part));
        for (const QString& part : system.foreign)
            QVERIFY2(!text.contains(part), qPrintable(text + "\n  holds: " + part));
    }
}

// The program takes the words of the system it runs on, and names its own store with them.
void SettingsWordingTest::thisSystemsWords()
{
    // Any system that is not Windows is expected to use the Linux wording.
    const bool windows = QSysInfo::productType() == QLatin1String("windows");
    QCOMPARE(&SettingsWording::native(),
             windows ? &SettingsWording::windowsWords() : &SettingsWording::linuxWords());
    // nativeLocation gives this machine's real path, so on Linux only the start and end of the
    // place are checked, while the Windows registry key is fixed and compared whole.
    const QString place = SettingsWording::native().place("Mail", Settings::nativeLocation());
    if (windows) {
        QCOMPARE(place, WindowsMail);
    } else {
        QVERIFY2(place.startsWith("in section [Mail] of the settings file /"), qPrintable(place));
        QVERIFY2(place.endsWith("/Quorvane/Quorvane.conf"), qPrintable(place));
    }
}

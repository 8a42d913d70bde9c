#include "inifile.h"
#include "mailadvice.h"
#include "mailfixture.h"
#include "mailprogram.h"
#include "outlookcheck.h"
#include "testservices.h"
#include "thunderbird/thunderbirdprofile.h"
#include "tst_mail.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// Sentence the start-up check appends to the not-available reason before the program ends; the two
// CR LF pairs leave an empty line between the reason and this sentence, as the dialog expectation
// in unavailableProgramIsNamed requires.
const QString ClosingParagraph =
    QStringLiteral("\r\n\r\nParcelwick closes now; start it again once this is set right.");

// PATH holding only the stand-ins' folder, so the machine's own mail programs stay out.
struct OnlyPath
{
    // The old value is read in the initializer, before the body overwrites PATH. Tests build this
    // after StandInPath, so it is destroyed first and puts back PATH as it stood once StandInPath
    // existed.
    explicit OnlyPath(const QString& folder) : m_old(qgetenv("PATH"))
    {
        // encodeName gives the folder in the local 8-bit encoding that environment variables use;
        // PATH then names this one folder and nothing else.
        qputenv("PATH", QFile::encodeName(folder));
    }
    ~OnlyPath() { qputenv("PATH", m_old); }

private:
    // PATH as it was at construction, written back by the destructor.
    QByteArray m_old;
};
} // namespace

void MailTextsTest::unavailableProgramIsNamed_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("expected"); // fragments; "@settings" is the settings file

    // Kept in a variable so rows can join the token onto a longer fragment, as the first row does.
    const QString settings = QStringLiteral("@settings");
    // The situation matches none of the set-up branches, so the bin folder stays empty and, with
    // PATH narrowed to it, no thunderbird program is found.
    QTest::newRow("thunderbird not installed")
        << "thunderbird"
        << "none installed"
        << QStringList{"Thunderbird does not appear to be installed on this computer",
                       "Client=thunderbird", "Install Thunderbird, or set Client",
                       "in section [Mail] of the settings file " + settings};
    QTest::newRow("kmail not installed")
        << "kmail"
        << "none installed"
        << QStringList{"KMail does not appear to be installed", "Client=kmail",
                       "no program \"kmail\" was found", "[Mail]", settings};
    QTest::newRow("evolution not installed")
        << "evolution"
        << "none installed"
        << QStringList{"Evolution does not appear to be installed", "Client=evolution", settings};
    QTest::newRow("thunderbird never set up")
        << "thunderbird"
        << "thunderbird without profile"
        << QStringList{"Thunderbird has not been set up for this user yet",
                       "set up your mail account first", "Client=drafts", settings};
    // A profile whose prefs hold no identity; @home becomes the temporary home, so the text must
    // name the profile's path.
    QTest::newRow("thunderbird without account")
        << "thunderbird"
        << "thunderbird without identity"
        << QStringList{"Thunderbird has no mail account yet (profile @home/.thunderbird/",
                       "account set-up instead of the messages", "Client=drafts", settings};
    // The program is present but addEvolutionAccount is never called, so the sources folder under
    // the config home holds nothing.
    QTest::newRow("evolution never set up")
        << "evolution"
        << "evolution without sources"
        << QStringList{"Evolution has no mail account with an e-mail address yet (none in "
                       "@config/evolution/sources)",
                       "first-start assistant", "Open Evolution and set up your mail account",
                       "Client=drafts", settings};
    // An account is written with an empty address, and it must still be reported as no account
    // with an address.
    QTest::newRow("evolution identity without address")
        << "evolution"
        << "evolution identity without address"
        << QStringList{"Evolution has no mail account with an e-mail address yet", "Client=drafts",
                       settings};
    QTest::newRow("kmail without identity")
        << "kmail"
        << "kmail without identity"
        << QStringList{"KMail has no identity with an e-mail address yet (none in "
                       "@config/emailidentities)",
                       "empty From", "Open KMail and set up your mail account", "Client=drafts",
                       settings};
    // The identity exists but its address is empty; the same opening sentence as for no identity
    // is expected.
    QTest::newRow("kmail identity without address")
        << "kmail"
        << "kmail identity without address"
        << QStringList{"KMail has no identity with an e-mail address yet", settings};
    // An identity with an address is written with the second argument false; the advice must then
    // report that mailtransports holds no entry.
    QTest::newRow("kmail without transport")
        << "kmail"
        << "kmail without transport"
        << QStringList{"KMail has no outgoing mail account yet (none in @config/mailtransports)",
                       "could not send", "Client=drafts", settings};
    // The drafts client needs no program. DraftsFolder points below /proc, so making the folder
    // fails, and the text must carry the system's reason after the colon.
    QTest::newRow("drafts folder cannot be made")
        << "drafts"
        << "drafts in /proc"
        << QStringList{"Cannot create the drafts folder /proc/parcelwick-drafts: ",
                       "Choose a folder you can write to with DraftsFolder", settings};
    // A plain file occupies the drafts path. The setting uses ~, and the expected text shows it
    // expanded to the temporary home.
    QTest::newRow("drafts folder is a file")
        << "drafts"
        << "drafts folder is a file"
        << QStringList{"Cannot create the drafts folder @home/Drafts file: ", "DraftsFolder",
                       settings};
}

void MailTextsTest::unavailableProgramIsNamed()
{
    QFETCH(QString, client);
    QFETCH(QString, situation);
    QFETCH(QStringList, expected);

    TestServices services;
    HomeFolder home(services.tempPath(QStringLiteral("home")));
    const QString bin = services.tempPath(QStringLiteral("bin"));
    StandInPath path(bin);
    OnlyPath onlyPath(bin);
    if (situation.startsWith("thunderbird"))
        path.addRecordingProgram("thunderbird");
    if (situation == "thunderbird without identity")
        home.addThunderbirdProfile(HomeFolder::PrefsWithoutIdentity);
    if (situation.startsWith("evolution"))
        path.addRecordingProgram("evolution");
    if (situation == "evolution identity without address")
        home.addEvolutionAccount("");
    if (situation.startsWith("kmail"))
        path.addRecordingProgram("kmail");
    if (situation == "kmail identity without address")
        home.addKMailIdentity("");
    if (situation == "kmail without transport")
        home.addKMailIdentity("ann@example.org", false);
    // Client is written before the component is asked, for every row, the drafts rows included.
    services.store->write(MailProgram::Section, MailProgram::ClientKey, client);
    if (situation == "drafts in /proc") // nobody, root included, makes folders there
        services.store->write(MailProgram::Section, MailProgram::DraftsFolderKey,
                              "/proc/parcelwick-drafts");
    if (situation == "drafts folder is a file") {
        writeFile(home.path() + "/Drafts file", "x");
        services.store->write(MailProgram::Section, MailProgram::DraftsFolderKey, "~/Drafts file");
    }

    // No wording is passed here, unlike in windowsWordingStaysClassic; the check after the loop
    // asserts that this default text never mentions Outlook.
    const QString text = MailAdvice::notAvailable(services.mail.get());
    // The loop variable is a copy, so the replacements change only this fragment and expected
    // keeps its tokens.
    for (QString fragment : expected) {
        fragment.replace("@settings", services.settingsFile())
            .replace("@config", IniFile::configHome(home.path()))
            .replace("@home", home.path());
        // On failure, the message shows the whole advice and the fragment it lacks.
        QVERIFY2(text.contains(fragment), qPrintable(text + "\n--- lacks ---\n" + fragment));
    }
    QVERIFY2(!text.contains("Outlook"), qPrintable(text));

    // At start-up the same reason, then the program ends.
    services.dialogs.expectMessage(text + ClosingParagraph);
    // The expected message was registered beforehand; allShown afterwards confirms the check
    // displayed it.
    CheckOutlookInstance(services.services());
    QVERIFY2(services.dialogs.allShown(), qPrintable(services.dialogs.pendingDescription()));
    // Exactly one end request; a second call would show up as 2.
    QCOMPARE(services.lifetime.endCalls, 1);
}

// With the Outlook wording, both texts are fixed and compared whole, so any change to them must
// change these literals too.
void MailTextsTest::windowsWordingStaysClassic()
{
    ScriptedMailComponent mail;
    // Marks the scripted component unavailable, the state both texts describe.
    mail.available = false;
    QCOMPARE(MailAdvice::notAvailable(&mail, MailAdvice::Wording::Outlook),
             QStringLiteral("MS Outlook does not appear to be installed on this computer."));
    QCOMPARE(MailAdvice::startupAdvice(&mail, MailAdvice::Wording::Outlook),
             QStringLiteral(
                 "Error 6631. A normal instance of Outlook could not be created.\r\n\r\n"
                 "1. Please make sure Outlook is installed on this computer. The new Outlook "
                 "for Windows cannot be driven by other programs: the classic Outlook is "
                 "needed.\r\n\r\n"
                 "2. Please make sure that you have properly configured Outlook such that the "
                 "'Getting Started' wizard does not show.\r\n\r\n"
                 "3. Please open Outlook normally and make sure a clean inbox opens immediately "
                 "without any interrupting window (popups, messages).\r\n\r\n"
                 "Please email a screenshot of this message to support@parcelwick.example if you "
                 "have done all of above and are still having problems.\r\n\r\n"
                 "If you write your e-mail in a web browser or in the new Outlook, set Client in "
                 "section [Mail] of the settings file to imap: each message is then put in the "
                 "Drafts folder of your mail account, to be sent from there."));
}

void ThunderbirdProfileTest::readiness_data()
{
    QTest::addColumn<QString>("root"); // "" for no profile at all
    QTest::addColumn<QByteArray>("prefs");
    QTest::addColumn<QString>("installs"); // installs.ini naming the profile, or ""
    QTest::addColumn<int>("expected");

    // States are held as int because the expected column is int; the test compares
    // int(readiness.state).
    const int none = ThunderbirdProfile::Readiness::NoProfile,
              noIdentity = ThunderbirdProfile::Readiness::NoIdentity,
              ready = ThunderbirdProfile::Readiness::Ready;
    QTest::newRow("no profile") << "" << QByteArray() << "" << none;
    QTest::newRow("profile without identities")
        << ".thunderbird" << HomeFolder::PrefsWithoutIdentity << "" << noIdentity;
    // An empty prefs column makes the test delete prefs.js after the fixture writes the profile.
    QTest::newRow("profile without prefs.js") << ".thunderbird" << QByteArray() << "" << noIdentity;
    QTest::newRow("profile with an identity")
        << ".thunderbird" << HomeFolder::PrefsWithIdentity << "" << ready;
    // The identity is listed, but its useremail is empty, so it does not make the profile ready.
    QTest::newRow("identity without an address")
        << ".thunderbird"
        << QByteArray("user_pref(\"mail.accountmanager.accounts\", \"account1\");\n"
                      "user_pref(\"mail.account.account1.identities\", \"id1\");\n"
                      "user_pref(\"mail.identity.id1.useremail\", \"\");\n")
        << "" << noIdentity;
    // id1 has an address but belongs to account9, which mail.accountmanager.accounts does not
    // list, so the profile is not ready.
    QTest::newRow("identity of an account no longer listed")
        << ".thunderbird"
        << QByteArray("user_pref(\"mail.accountmanager.accounts\", \"account1\");\n"
                      "user_pref(\"mail.account.account9.identities\", \"id1\");\n"
                      "user_pref(\"mail.identity.id1.useremail\", \"a@x.example\");\n")
        << "" << noIdentity;
    QTest::newRow("older Mozilla home")
        << ".mozilla-thunderbird" << HomeFolder::PrefsWithIdentity << "" << ready;
    // XDG_CONFIG_HOME is unset during the test, so this folder must be found through the home
    // alone.
    QTest::newRow("XDG configuration folder")
        << ".config/thunderbird" << HomeFolder::PrefsWithIdentity << "" << ready;
    // The ini names a fresh, empty folder. That choice wins over the default profile, which holds
    // an identity, so NoIdentity is expected.
    QTest::newRow("installs.ini names an empty profile over Default=1")
        << ".thunderbird" << HomeFolder::PrefsWithIdentity << "other.default-esr" << noIdentity;
    // Names the folder the fixture created, so Ready is expected, and the returned profile path
    // must equal it.
    QTest::newRow("installs.ini names the profile")
        << ".thunderbird" << HomeFolder::PrefsWithIdentity << "x1y2z3.default-esr" << ready;
    // Thunderbird 153 writes its installation's choice into profiles.ini as well.
    QTest::newRow("profiles.ini install section names an empty profile")
        << ".thunderbird" << HomeFolder::PrefsWithIdentity << "profiles.ini:other.default-default"
        << noIdentity;
}

void ThunderbirdProfileTest::readiness()
{
    QFETCH(QString, root);
    QFETCH(QByteArray, prefs);
    QFETCH(QString, installs);
    QFETCH(int, expected);

    QTemporaryDir temp;
    HomeFolder home(temp.filePath("home"));
    // Saved and unset so the check cannot find a config folder outside the temporary home. It is
    // put back right after check, before any QCOMPARE can return early.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    QString profile;
    if (!root.isEmpty()) {
        profile = home.addThunderbirdProfile(prefs, root);
        // Removing prefs.js models a profile that lacks the file; the empty prefs column marks
        // such rows.
        if (prefs.isEmpty())
            QFile::remove(profile + "/prefs.js");
    }
    if (!installs.isEmpty()) {
        const bool inProfilesIni = installs.startsWith("profiles.ini:");
        // section(':', 1) keeps the part after the first colon:
        // "profiles.ini:other.default-default" gives "other.default-default".
        const QString name = inProfilesIni ? installs.section(':', 1) : installs;
        // Makes the named profile folder exist; for the other.* names it stays empty, and for the
        // fixture's own name mkpath leaves it as it is.
        QDir().mkpath(home.path() + "/" + root + "/" + name);
        const QString iniFile =
            home.path() + "/" + root + (inProfilesIni ? "/profiles.ini" : "/installs.ini");
        QFile ini(iniFile);
        // Append keeps what an existing ini file already holds; in profiles.ini the leading
        // newline starts the added section on its own line.
        QVERIFY(ini.open(QIODevice::Append));
        ini.write((inProfilesIni ? "\n[InstallFDC34C9F024745EB]\nDefault="
                                 : "[FDC34C9F024745EB]\nDefault=") +
                  name.toUtf8() + "\nLocked=1\n");
    }

    const auto readiness = ThunderbirdProfile::check(home.path());
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(int(readiness.state), expected);
    // The profile path is compared only for Ready rows.
    if (expected == ThunderbirdProfile::Readiness::Ready)
        QCOMPARE(readiness.profile, profile);
}

// Rows give what xdg-mime reports as the desktop default and which programs have a usable account;
// expected is the client chosen when Client=auto.
void ThunderbirdProfileTest::automaticChoicePassesOverProgramsWithoutAccount_data()
{
    QTest::addColumn<QString>("desktopDefault");
    QTest::addColumn<QStringList>("accounts"); // of the installed thunderbird, evolution, kmail
    QTest::addColumn<int>("expected");

    const int drafts = int(MailClient::Drafts), thunderbird = int(MailClient::Thunderbird),
              evolution = int(MailClient::Evolution), kmail = int(MailClient::KMail);
    // The desktop default has no account, so the choice moves on to kmail, the only program given
    // an identity with an address.
    QTest::newRow("thunderbird without account")
        << "thunderbird.desktop" << QStringList{"kmail"} << kmail;
    QTest::newRow("evolution without account")
        << "org.gnome.Evolution.desktop" << QStringList{"kmail"} << kmail;
    QTest::newRow("evolution with account")
        << "org.gnome.Evolution.desktop" << QStringList{"evolution", "kmail"} << evolution;
    // "kmail identity only" writes an identity without an outgoing account, so kmail is passed
    // over for evolution.
    QTest::newRow("kmail without transport")
        << "org.kde.kmail2.desktop" << QStringList{"kmail identity only", "evolution"} << evolution;
    QTest::newRow("kmail with account")
        << "org.kde.kmail2.desktop" << QStringList{"kmail", "thunderbird"} << kmail;
    // With no account anywhere, the choice falls back to drafts.
    QTest::newRow("no program has an account") << "thunderbird.desktop" << QStringList{} << drafts;
    QTest::newRow("thunderbird first with account")
        << "claws-mail.desktop" << QStringList{"thunderbird", "kmail"} << thunderbird;
}

void ThunderbirdProfileTest::automaticChoicePassesOverProgramsWithoutAccount()
{
    QFETCH(QString, desktopDefault);
    QFETCH(QStringList, accounts);
    QFETCH(int, expected);

    TestServices services;
    HomeFolder home(services.tempPath(QStringLiteral("home")));
    // A profile always exists, so thunderbird without an account fails on its identity, not on a
    // missing profile.
    home.addThunderbirdProfile(accounts.contains("thunderbird") ? HomeFolder::PrefsWithIdentity
                                                                : HomeFolder::PrefsWithoutIdentity);
    if (accounts.contains("evolution"))
        home.addEvolutionAccount();
    if (accounts.contains("kmail"))
        home.addKMailIdentity();
    if (accounts.contains("kmail identity only"))
        home.addKMailIdentity("ann@example.org", false);
    const QString bin = services.tempPath(QStringLiteral("bin"));
    StandInPath path(bin);
    OnlyPath onlyPath(bin);
    for (const char* program : {"thunderbird", "evolution", "kmail"})
        path.addRecordingProgram(program);
    path.addScript("xdg-mime", "#!/bin/sh\necho " + desktopDefault.toUtf8() + "\n");
    services.store->write(MailProgram::Section, MailProgram::ClientKey, "auto");

    // Compared as int to match the data column.
    QCOMPARE(int(services.mail->chosenClient()), expected);
}

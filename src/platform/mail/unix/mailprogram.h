#pragma once

#include "handover.h"
#include "mailclientchoice.h"
#include "mailcomponent.h"
#include "oauth/browsersignin.h"

#include <functional>
#include <optional>

class Desktop;
class Dialogs;
class ImapAccount;

// The mail-program component of this platform: the backend that the settings
// choose (section "Mail": `Client` = auto, drafts, thunderbird, evolution, kmail or
// imap; `DraftsFolder` for drafts, the Imap… keys for imap), created anew for every
// application object.
class MailProgram : public MailComponent
{
public:
    static inline const QString Section = QStringLiteral("Mail");
    static inline const QString ClientKey = QStringLiteral("Client");
    static inline const QString DraftsFolderKey = QStringLiteral("DraftsFolder");
    static inline const QString Automatic = QStringLiteral("auto");

    // Reads one value of the section, or the default given.
    using SettingReader = std::function<QString(const QString& key, const QString& defaultValue)>;

    // settingsFile is where the user changes the section, named in messages.
    MailProgram(SettingReader readSetting, const QString& settingsFile, Desktop& desktop);
    ~MailProgram() override;
    // Who is asked for a mail account's password.
    void setDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }
    std::unique_ptr<MailApplication> createApplication() override;
    std::optional<QString> refusal(const QString& subject, const QStringList& recipients,
                                   const QString& body) override;
    QString programName() override;
    QString madeAs() override;
    void beginRun(std::function<void(double)> progress, std::function<bool()> stop) override;
    void endRun() override;
    std::optional<QString> givenUp() override;
    std::optional<QString> whereMade(int made) override;

    // The backend the settings lead to now.
    MailClient chosenClient();
    // The documents folder + "/Parcelwick Drafts".
    static QString defaultDraftsFolder();
    // The folder DraftsFolder names, as an absolute path.
    QString draftsFolder() const;
    // How long hand-overs may take (shorter in tests).
    void setHandOverLimits(const HandOver::Limits& limits) { m_handOver.setLimits(limits); }
    // How long a mail account's sign-in through the browser may take (shorter in tests).
    void setSignInLimits(const BrowserSignIn::Limits& limits);
    static bool isInstalled(MailClient client);
    // Installed and able to compose: the mail programs also need a mail account.
    static bool isUsable(MailClient client);
    // Why the mail program cannot compose for lack of an account, in words for the user
    // that name the settings file; nothing for drafts or a program with an account.
    static std::optional<QString> withoutAccount(MailClient client, const QString& settingsFile);

private:
    // The start of the bus name of the program that opens .eml files, asked once.
    QString draftsOpenerBusName();
    ImapAccount& imapAccount();

    SettingReader m_readSetting;
    QString m_settingsFile;
    Desktop& m_desktop;
    std::optional<MailClient> m_automaticChoice;
    std::optional<QString> m_draftsOpenerBusName;
    bool m_outgoingCleaned = false;
    std::optional<MailClient> m_accountFound;
    HandOver m_handOver;
    Dialogs* m_dialogs = nullptr;
    std::unique_ptr<ImapAccount> m_imap;
    BrowserSignIn::Limits m_signInLimits;
};

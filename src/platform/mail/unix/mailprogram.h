#pragma once

#include "accountbackends.h"
#include "desktopdraftopener.h"
#include "handover.h"
#include "mailclientchoice.h"
#include "mailcomponent.h"

#include <functional>
#include <optional>

class Desktop;
class Dialogs;

// The mail-program component of this platform: the backend that the settings
// choose (section "Mail": `Client` = auto, drafts, thunderbird, evolution, kmail or
// imap; `DraftsFolder` for drafts, the Imap… keys for imap), created anew for every
// application object.
class MailProgram : public MailComponent
{
public:
    static inline const QString Section = AccountBackends::Section;
    static inline const QString ClientKey = QStringLiteral("Client");
    static inline const QString DraftsFolderKey = AccountBackends::DraftsFolderKey;
    static inline const QString Automatic = QStringLiteral("auto");

    using SettingReader = AccountBackends::SettingReader;

    // settingsFile is where the user changes the section, named in messages.
    MailProgram(SettingReader readSetting, const QString& settingsFile, Desktop& desktop);
    ~MailProgram() override;
    // Who is asked for a mail account's password.
    void setDialogs(Dialogs* dialogs) { m_accounts.setDialogs(dialogs); }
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
    static QString defaultDraftsFolder() { return AccountBackends::defaultDraftsFolder(); }
    // The folder DraftsFolder names, as an absolute path.
    QString draftsFolder() const { return m_accounts.draftsFolder(); }
    // How long hand-overs may take (shorter in tests).
    void setHandOverLimits(const HandOver::Limits& limits) { m_handOver.setLimits(limits); }
    // How long a mail account's sign-in through the browser may take (shorter in tests).
    void setSignInLimits(const BrowserSignIn::Limits& limits)
    {
        m_accounts.setSignInLimits(limits);
    }
    // How long a request to the keyring may wait for its answer (shorter in tests).
    void setKeyringLimit(std::chrono::milliseconds limit) { m_accounts.setKeyringLimit(limit); }
    static bool isInstalled(MailClient client);
    // Installed and able to compose: the mail programs also need a mail account.
    static bool isUsable(MailClient client);
    // Why the mail program cannot compose for lack of an account, in words for the user
    // that name the settings file; nothing for drafts or a program with an account.
    static std::optional<QString> withoutAccount(MailClient client, const QString& settingsFile);

private:
    // The start of the bus name of the program that opens .eml files, asked once.
    QString draftsOpenerBusName();

    SettingReader m_readSetting;
    QString m_settingsFile;
    std::optional<MailClient> m_automaticChoice;
    std::optional<QString> m_draftsOpenerBusName;
    bool m_outgoingCleaned = false;
    std::optional<MailClient> m_accountFound;
    HandOver m_handOver;
    AccountBackends m_accounts;
    DesktopDraftOpener m_draftOpener;
};

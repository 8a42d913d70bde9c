#pragma once

#include "accountbackends.h"
#include "mailcomponent.h"
#include "shelldraftopener.h"
#include "windowsclientchoice.h"

#include <functional>
#include <optional>

class Desktop;
class Dialogs;

// The mail-program component on Windows: the classic Outlook through its automation
// object, the default mail program through Simple MAPI, .eml drafts opened with the
// program set up for them, or a mail account's Drafts folder, as the setting `Client` of
// section "Mail" chooses (auto, outlook, mapi, drafts or imap).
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
    // Who is asked for a mail account's password.
    void setDialogs(Dialogs* dialogs) { m_accounts.setDialogs(dialogs); }
    std::unique_ptr<MailApplication> createApplication() override;
    QString programName() override;
    bool composeWaitsForUser() override;
    bool explainsOwnFailures() override;
    QString settingsPlace() override;
    void beginRun(std::function<void(double)> progress, std::function<bool()> stop) override;
    void endRun() override;
    std::optional<QString> whereMade(int made) override;

    // The program the settings lead to now; "auto" is settled once.
    WindowsMailClient chosenClient();
    // The documents folder + "/Parcelwick Drafts".
    static QString defaultDraftsFolder() { return AccountBackends::defaultDraftsFolder(); }
    // The folder DraftsFolder names, as an absolute path.
    QString draftsFolder() const { return m_accounts.draftsFolder(); }
    // How long the program that opens a draft has to take it (shorter in tests).
    void setDraftOpenerLimits(const ShellDraftOpener::Limits& limits)
    {
        m_draftOpener.setLimits(limits);
    }
    // How long a mail account's sign-in through the browser may take (shorter in tests).
    void setSignInLimits(const BrowserSignIn::Limits& limits)
    {
        m_accounts.setSignInLimits(limits);
    }
    // How long a request to the keyring may wait for its answer (shorter in tests).
    void setKeyringLimit(std::chrono::milliseconds limit) { m_accounts.setKeyringLimit(limit); }

private:
    SettingReader m_readSetting;
    QString m_settingsFile;
    std::optional<WindowsMailClient> m_automaticChoice;
    AccountBackends m_accounts;
    ShellDraftOpener m_draftOpener;
};

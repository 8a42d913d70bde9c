#pragma once

#include "imap/keyring.h"
#include "oauth/browsersignin.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>

class Desktop;
class Dialogs;
class DraftOpener;
class ImapAccount;
class MailApplication;

// The backends every system has, held by each system's MailProgram: drafts (.eml files
// in a folder, opened by the system's DraftOpener) and imap (a mail account's Drafts
// folder, signed in through the browser where the account asks).
class AccountBackends
{
public:
    // Reads one value of section "Mail", or the default given.
    using SettingReader = std::function<QString(const QString& key, const QString& defaultValue)>;
    static inline const QString Section = QStringLiteral("Mail");
    static inline const QString DraftsFolderKey = QStringLiteral("DraftsFolder");

    // settingsFile is where the user changes the section, named in messages.
    AccountBackends(SettingReader readSetting, const QString& settingsFile, Desktop& desktop);
    ~AccountBackends();

    // Who is asked for a mail account's password.
    void setDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }
    // How long a mail account's sign-in through the browser may take (shorter in tests).
    void setSignInLimits(const BrowserSignIn::Limits& limits);
    // How long a request to the keyring may wait for its answer (shorter in tests).
    void setKeyringLimit(std::chrono::milliseconds limit);

    // The documents folder + "/Parcelwick Drafts".
    static QString defaultDraftsFolder();
    // The folder DraftsFolder names, as an absolute path. Throws Failure for a setting
    // that leads somewhere the user did not mean.
    QString draftsFolder() const;
    // "the drafts folder "…"", for messages.
    QString draftsPlace() const;
    // Throws Failure, naming the folder and the reason, when it cannot be written to.
    std::unique_ptr<MailApplication> createDrafts(DraftOpener& opener);

    ImapAccount& imapAccount();
    // A run begins or ends; only the mail account holds anything for it.
    void beginImapRun(std::function<void(double)> progress, std::function<bool()> stop);
    void endRun();

private:
    SettingReader m_readSetting;
    QString m_settingsFile;
    Desktop& m_desktop;
    Dialogs* m_dialogs = nullptr;
    std::unique_ptr<ImapAccount> m_imap;
    BrowserSignIn::Limits m_signInLimits;
    std::chrono::milliseconds m_keyringLimit = Keyring::DefaultLimit;
};

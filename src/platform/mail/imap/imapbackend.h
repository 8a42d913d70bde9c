#pragma once

#include "imapsettings.h"
#include "keyring.h"
#include "mailitem.h"
#include "oauth/browsersignin.h"

#include <functional>
#include <memory>
#include <optional>

class Dialogs;
class ImapSession;

// The mail account behind Client=imap, for the life of the program. Outside a run it
// only checks the settings; within one, the first application object connects and
// logs in, and every later one shares that login until the run ends.
class ImapAccount
{
public:
    ImapAccount(ImapSettings::Reader readSetting, QString settingsFile, Dialogs* dialogs);
    ~ImapAccount();
    // How a sign-in through the browser opens it, and how long it may take.
    void setBrowserSignIn(BrowserSignIn::OpenBrowser openBrowser, BrowserSignIn::Limits limits)
    {
        m_openBrowser = std::move(openBrowser);
        m_signInLimits = limits;
    }
    // How long a request to the keyring may wait for its answer (shorter in tests).
    void setKeyringLimit(std::chrono::milliseconds limit) { m_keyring.setLimit(limit); }

    void beginRun(std::function<void(double)> progress, std::function<bool()> stop);
    void endRun();
    // Throws Failure when the settings are wrong or, within a run, when the account
    // cannot be reached or logged in to.
    std::unique_ptr<MailApplication> createApplication();
    // "the Drafts folder of ann@example.com on imap.example.com"
    QString place();
    // "12 messages are in the Drafts folder of …"
    QString whereMade(int made);

private:
    ImapSettings settings() const;

    ImapSettings::Reader m_readSetting;
    QString m_settingsFile;
    Dialogs* m_dialogs;
    Keyring m_keyring;
    BrowserSignIn::OpenBrowser m_openBrowser;
    BrowserSignIn::Limits m_signInLimits;
    bool m_inRun = false;
    std::function<void(double)> m_progress;
    std::function<bool()> m_stop;
    std::shared_ptr<ImapSession> m_session;
};

class ImapApplication : public MailApplication
{
public:
    explicit ImapApplication(std::shared_ptr<ImapSession> session) : m_session(std::move(session))
    {
    }
    std::unique_ptr<MailItem> CreateItem(int itemType) override;

private:
    std::shared_ptr<ImapSession> m_session;
};

class ImapItem : public MailItem
{
public:
    explicit ImapItem(std::shared_ptr<ImapSession> session) : m_session(std::move(session)) {}
    // Stores the message in the account's Drafts folder, flagged \Draft.
    void Display() override;

private:
    std::shared_ptr<ImapSession> m_session;
};

/*
 * Ties the settings file to IMAP storage. ImapAccount reads and checks the settings and, within a
 * run, holds one ImapSession that every ImapApplication and ImapItem it hands out shares, so many
 * messages go through one login. beginRun and endRun bound that session: endRun closes it and
 * clears the keyring's stop check.
 */
#include "imapbackend.h"

#include "failure.h"
#include "imapsession.h"
#include "oauth/signinsettings.h"

ImapAccount::ImapAccount(ImapSettings::Reader readSetting, QString settingsFile, Dialogs* dialogs)
    : m_readSetting(std::move(readSetting)), m_settingsFile(std::move(settingsFile)),
      m_dialogs(dialogs)
{
}

ImapAccount::~ImapAccount() = default;

// Settings are read afresh on each call, so a changed file counts from the next application. The
// browser sign-in settings are looked up for the account's host.
ImapSettings ImapAccount::settings() const
{
    const ParsedImapSettings parsed = ImapSettings::read(m_readSetting, m_settingsFile);
    if (!parsed.settings)
        throw Failure(parsed.problem);
    ImapSettings account = *parsed.settings;
    const ParsedSignIn signIn = SignInSettings::read(m_readSetting, account.host, m_settingsFile);
    if (!signIn.problem.isEmpty())
        throw Failure(signIn.problem);
    account.browserSignIn = signIn.browser;
    return account;
}

void ImapAccount::beginRun(std::function<void(double)> progress, std::function<bool()> stop)
{
    m_inRun = true;
    m_progress = std::move(progress);
    m_stop = std::move(stop);
    m_keyring.setStopCheck(m_stop);
    // Dropping the session here means a run never starts on an earlier run's login.
    m_session.reset();
}

void ImapAccount::endRun()
{
    m_inRun = false;
    if (m_session)
        m_session->close();
    m_session.reset();
    m_keyring.setStopCheck({});
}

std::unique_ptr<MailApplication> ImapAccount::createApplication()
{
    const ImapSettings account = settings();
    // Outside a run the settings are still checked, since settings() throws on a problem, but
    // nothing connects. Items from this application fail in Display.
    if (!m_inRun)
        return std::make_unique<ImapApplication>(nullptr);
    if (!m_session) {
        // Turns bytes sent into a fraction: 3 MB of 12 MB reports 0.25. A zero total reports
        // nothing, which avoids a division by zero.
        auto progress = [report = m_progress](qint64 sent, qint64 total) {
            if (report && total > 0)
                report(double(sent) / double(total));
        };
        m_session = std::make_shared<ImapSession>(account, m_dialogs, m_keyring, progress, m_stop);
        m_session->useBrowserSignIn(m_openBrowser, m_signInLimits);
    }
    m_session->open();
    return std::make_unique<ImapApplication>(m_session);
}

QString ImapAccount::place()
{
    const ParsedImapSettings parsed = ImapSettings::read(m_readSetting, m_settingsFile);
    if (!parsed.settings)
        return QStringLiteral("the mail account's Drafts folder");
    // This session only supplies wording: it has no dialogs, progress or stop check, and it is not
    // opened.
    const ImapSession session(*parsed.settings, nullptr, m_keyring, {}, {});
    return session.folderWords() + QStringLiteral(" of ") + session.account();
}

// For one message, place() is the only argument. Otherwise the count fills %1 first and place()
// then fills %2, so 12 gives "12 messages are in" followed by the place.
QString ImapAccount::whereMade(int made)
{
    return (made == 1 ? QStringLiteral("1 message is in %1.")
                      : QStringLiteral("%1 messages are in %2.").arg(made))
        .arg(place());
}

std::unique_ptr<MailItem> ImapApplication::CreateItem(int itemType)
{
    requireMailItem(itemType);
    return std::make_unique<ImapItem>(m_session);
}

void ImapItem::Display()
{
    if (!m_session)
        throw Failure(QStringLiteral("The mail account is not open."));
    m_session->store(*this);
}

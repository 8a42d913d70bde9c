/*
 * Windows side of MailProgram: it picks one of four backends (Outlook, a drafts folder, IMAP or
 * Simple MAPI) and builds, names and describes the mail application for it. chosenClient is the
 * one decision the other methods consult, and each of them calls it again, so a changed Client
 * setting counts at once. When the setting leaves the choice to the program, the automatic answer
 * is kept in m_automaticChoice for the life of this object. beginRun and endRun bracket a run for
 * the draft opener and the accounts. Failures that a setting can cure are rethrown with wording
 * that names that setting in the settings file.
 */
#include "failure.h"
#include "imap/imapbackend.h"
#include "mailprogram.h"
#include "mapi/mapibackend.h"
#include "outlook/outlookbackend.h"
#include "settingswording.h"

// The setting reader is copied for this object and moved into the accounts, so both hold the same
// reader.
MailProgram::MailProgram(SettingReader readSetting, const QString& settingsFile, Desktop& desktop)
    : m_readSetting(readSetting), m_settingsFile(settingsFile),
      m_accounts(std::move(readSetting), settingsFile, desktop)
{
}

WindowsMailClient MailProgram::chosenClient()
{
    // A Client value that names a backend is read anew on every call and never cached; only the
    // automatic answer is.
    if (const auto named = WindowsClientChoice::fromSetting(m_readSetting(ClientKey, Automatic)))
        return *named;
    // Creating Outlook's object starts Outlook: asked once, not for every message.
    if (!m_automaticChoice)
        m_automaticChoice = WindowsClientChoice::chooseAutomatically(
            [] {
                // The probe only constructs Outlook's object and drops it; any exception of any
                // type counts as Outlook being unavailable.
                try {
                    OutlookApplication outlook;
                    return true;
                } catch (...) {
                    return false;
                }
            },
            WindowsClientChoice::defaultMapiProgram(), &ShellDraftOpener::emlHandled);
    return *m_automaticChoice;
}

std::unique_ptr<MailApplication> MailProgram::createApplication()
{
    switch (chosenClient()) {
    case WindowsMailClient::Outlook:
        return std::make_unique<OutlookApplication>();
    case WindowsMailClient::Drafts:
        try {
            // A drafts failure keeps its description, gets a paragraph break and then advice that
            // names the DraftsFolder setting of the settings file.
            return m_accounts.createDrafts(m_draftOpener);
        } catch (const Failure& failure) {
            throw Failure(failure.description() + QStringLiteral(".\r\n\r\n") +
                          QStringLiteral("Choose a folder you can write to with %1, or choose a "
                                         "mail program there with Client (auto, outlook, mapi "
                                         "or imap).")
                              .arg(SettingsWording::native().values({DraftsFolderKey}, Section,
                                                                    m_settingsFile)));
        }
    case WindowsMailClient::Imap:
        return m_accounts.imapAccount().createApplication();
    case WindowsMailClient::Mapi:
        break;
    }
    // Only the Mapi case reaches this point; the default program is looked up each time an
    // application is made.
    const QString program = WindowsClientChoice::defaultMapiProgram();
    if (program.isEmpty())
        throw Failure(
            QStringLiteral(
                "No default mail program is set up on this computer, so no message can be "
                "opened through Simple MAPI. Choose your mail program as the default for "
                "e-mail in Windows' settings (Apps, Default apps), or set %1 to outlook to "
                "use the classic Outlook.")
                .arg(SettingsWording::native().values({ClientKey}, Section, m_settingsFile)));
    // The MapiApplication constructor can still throw when MAPI32.DLL or MAPISendMailW is missing.
    return std::make_unique<MapiApplication>(program);
}

QString MailProgram::programName()
{
    // Follows the same switch as createApplication, so the name always matches the backend in use.
    switch (chosenClient()) {
    case WindowsMailClient::Outlook:
        return QStringLiteral("Outlook");
    case WindowsMailClient::Drafts:
        return m_accounts.draftsPlace();
    case WindowsMailClient::Imap:
        return m_accounts.imapAccount().place();
    case WindowsMailClient::Mapi:
        break;
    }
    const QString program = WindowsClientChoice::defaultMapiProgram();
    // An empty program name only changes the wording here, unlike createApplication, which throws
    // for it.
    return program.isEmpty() ? QStringLiteral("the default mail program") : program;
}

bool MailProgram::composeWaitsForUser()
{
    // True only for Simple MAPI, whose send call returns once the user has sent or closed the
    // message.
    return chosenClient() == WindowsMailClient::Mapi;
}

bool MailProgram::explainsOwnFailures()
{
    return chosenClient() != WindowsMailClient::Outlook;
}

QString MailProgram::settingsPlace()
{
    return m_settingsFile;
}

// stop is handed to the draft opener before it is moved into the accounts; reversing the order
// would give the accounts an empty callback.
void MailProgram::beginRun(std::function<void(double)> progress, std::function<bool()> stop)
{
    m_draftOpener.beginRun(stop);
    if (chosenClient() == WindowsMailClient::Imap)
        m_accounts.beginImapRun(std::move(progress), std::move(stop));
}

void MailProgram::endRun()
{
    // Both parts are ended unconditionally, even when beginRun started only the draft opener.
    m_draftOpener.endRun();
    m_accounts.endRun();
}

std::optional<QString> MailProgram::whereMade(int made)
{
    // A count of zero or below, or any backend but IMAP, gives no place; with IMAP and made = 3
    // the account answers.
    if (made <= 0 || chosenClient() != WindowsMailClient::Imap)
        return std::nullopt;
    return m_accounts.imapAccount().whereMade(made);
}

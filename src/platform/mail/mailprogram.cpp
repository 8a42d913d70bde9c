/*
 * Picks the mail program to drive, either named in the settings or chosen from the desktop's
 * default and what is installed, and turns it into an application object, a refusal, or wording
 * for the closing message. Most methods start from chosenClient, which reads the Client setting on
 * every call but caches the automatic choice. Command-line clients share m_handOver, which begins
 * and ends with each run; drafts and IMAP go through m_accounts. createApplication also clears old
 * outgoing files once per object and remembers which client's account was confirmed.
 */
#include "mailprogram.h"

#include "commandlinecheck.h"
#include "commandlineclient.h"
#include "evolution/evolutionaccount.h"
#include "evolution/evolutioncompose.h"
#include "failure.h"
#include "imap/imapbackend.h"
#include "kmail/kmailcompose.h"
#include "kmail/kmailidentity.h"
#include "mailprogramtexts.h"
#include "outgoingfolder.h"
#include "thunderbird/thunderbirdcompose.h"
#include "thunderbird/thunderbirdprofile.h"

#include <QDir>

namespace {
// Each caller here reaches this only with Thunderbird, Evolution or KMail; Drafts and Imap are
// handled before it is called.
const CommandLineClient& commandLineOf(MailClient client)
{
    switch (client) {
    case MailClient::Evolution:
        return Evolution;
    case MailClient::KMail:
        return KMail;
    default:
        return Thunderbird;
    }
}
} // namespace

// The draft opener gets a lambda rather than a name, so the xdg-mime query in draftsOpenerBusName
// runs on its first call, not in the constructor.
MailProgram::MailProgram(SettingReader readSetting, const QString& settingsFile, Desktop& desktop)
    : m_readSetting(readSetting), m_settingsFile(settingsFile),
      m_accounts(std::move(readSetting), settingsFile, desktop),
      m_draftOpener(desktop, m_handOver, [this] { return draftsOpenerBusName(); })
{
}

MailProgram::~MailProgram() = default;

void MailProgram::beginRun(std::function<void(double)> progress, std::function<bool()> stop)
{
    // The hand-over gets the stop check for every client. Only an IMAP run also takes progress and
    // stop through the accounts.
    m_handOver.beginRun(stop);
    if (chosenClient() == MailClient::Imap)
        m_accounts.beginImapRun(std::move(progress), std::move(stop));
}

void MailProgram::endRun()
{
    // Both are released whatever the client, since either may hold something from the run.
    m_handOver.endRun();
    m_accounts.endRun();
}

std::optional<QString> MailProgram::givenUp()
{
    // Drafts are still written when their opener did not come up; only not opened.
    const MailClient client = chosenClient();
    if (client == MailClient::Drafts || client == MailClient::Imap)
        return std::nullopt;
    // For a command-line client, the hand-over reports whether the program failed to come up.
    return m_handOver.notUp();
}

std::optional<QString> MailProgram::whereMade(int made)
{
    // With no messages made there is nothing to place or doubt.
    if (made <= 0)
        return std::nullopt;
    if (chosenClient() == MailClient::Imap)
        return m_accounts.imapAccount().whereMade(made);
    // Messages handed to a command-line program report the hand-over's doubt about them, if it has
    // any.
    if (!m_handOver.doubt().isEmpty())
        return m_handOver.doubt();
    return std::nullopt;
}

bool MailProgram::isInstalled(MailClient client)
{
    // Drafts and Imap need no program; the others count as installed when their command line is
    // found.
    return client == MailClient::Drafts || client == MailClient::Imap ||
           !CommandLineApplication::find(commandLineOf(client)).isEmpty();
}

bool MailProgram::isUsable(MailClient client)
{
    // Passes an empty settings file, because only whether a refusal exists matters here. This is
    // the filter the automatic choice uses.
    return isInstalled(client) && !withoutAccount(client, QString());
}

std::optional<QString> MailProgram::withoutAccount(MailClient client, const QString& settingsFile)
{
    // Each client's readiness is read from its configuration under the home folder.
    const QString home = QDir::homePath();
    switch (client) {
    case MailClient::Drafts:
    case MailClient::Imap:
        return std::nullopt;
    case MailClient::Thunderbird: {
        const auto readiness = ThunderbirdProfile::check(home);
        if (readiness.state == ThunderbirdProfile::Readiness::Ready)
            return std::nullopt;
        return MailProgramTexts::thunderbirdWithoutAccount(readiness.profile, settingsFile);
    }
    case MailClient::Evolution:
        if (EvolutionAccount::hasMailIdentity(home))
            return std::nullopt;
        return MailProgramTexts::withoutAccount(
            Evolution.name,
            QStringLiteral("no mail account with an e-mail address yet (none in %1)")
                .arg(QDir::toNativeSeparators(EvolutionAccount::sourcesFolder(home))),
            QStringLiteral("it would open its first-start assistant and compose messages "
                           "with an empty From"),
            settingsFile);
    case MailClient::KMail:
        switch (KMailIdentity::check(home)) {
        case KMailIdentity::Readiness::Ready:
            return std::nullopt;
        case KMailIdentity::Readiness::NoIdentity:
            return MailProgramTexts::withoutAccount(
                KMail.name,
                QStringLiteral("no identity with an e-mail address yet (none in %1)")
                    .arg(QDir::toNativeSeparators(KMailIdentity::identitiesFile(home))),
                QStringLiteral("it would compose messages with an empty From"), settingsFile);
        case KMailIdentity::Readiness::NoTransport:
            return MailProgramTexts::withoutAccount(
                KMail.name,
                QStringLiteral("no outgoing mail account yet (none in %1)")
                    .arg(QDir::toNativeSeparators(KMailIdentity::transportsFile(home))),
                QStringLiteral("it could not send the messages"), settingsFile);
        }
    }
    return std::nullopt;
}

QString MailProgram::draftsOpenerBusName()
{
    // Computed once per object: the desktop's opener for message/rfc822. When that is one of the
    // three command-line clients, its bus name is kept, e.g. "org.kde.kmail2.desktop" maps to
    // KMail and KMail's bus name; otherwise "" is kept.
    if (!m_draftsOpenerBusName) {
        const auto opener = MailClientChoice::fromDesktopEntry(
            MailClientChoice::defaultHandler(QStringLiteral("message/rfc822")));
        m_draftsOpenerBusName =
            opener && *opener != MailClient::Drafts ? commandLineOf(*opener).busName : QString();
    }
    return *m_draftsOpenerBusName;
}

MailClient MailProgram::chosenClient()
{
    // The setting is read on every call, so a client named in it takes effect at once. Only the
    // automatic choice, which costs an xdg-mime process, is cached.
    if (const auto named = MailClientChoice::fromSetting(m_readSetting(ClientKey, Automatic)))
        return *named;
    // The desktop's default is asked once per run: the answer is a process away.
    if (!m_automaticChoice)
        m_automaticChoice = MailClientChoice::chooseAutomatically(
            MailClientChoice::defaultMailtoHandler(), &MailProgram::isUsable);
    return *m_automaticChoice;
}

std::unique_ptr<MailApplication> MailProgram::createApplication()
{
    // Old outgoing files are removed only once per object, on the first application created.
    if (!m_outgoingCleaned) {
        m_outgoingCleaned = true;
        OutgoingFolder::removeOlderThan(OutgoingFolder::KeepFor);
    }
    const MailClient client = chosenClient();
    if (client == MailClient::Drafts) {
        try {
            return m_accounts.createDrafts(m_draftOpener);
        } catch (const Failure& failure) {
            throw Failure(
                MailProgramTexts::draftsFolderUnusable(failure.description(), m_settingsFile));
        }
    }
    if (client == MailClient::Imap)
        return m_accounts.imapAccount().createApplication();
    const CommandLineClient& commandLine = commandLineOf(client);
    if (!isInstalled(client))
        throw Failure(MailProgramTexts::notInstalled(commandLine, m_settingsFile));
    // An account once found stays: the settings are not read again for every message.
    if (m_accountFound != client) {
        // When the chosen client changes, its account is checked again before it is used.
        if (const auto missing = withoutAccount(client, m_settingsFile))
            throw Failure(*missing);
        m_accountFound = client;
    }
    return std::make_unique<CommandLineApplication>(commandLine, m_handOver);
}

std::optional<QString> MailProgram::refusal(const QString& subject, const QStringList& recipients,
                                            const QString& body)
{
    const MailClient client = chosenClient();
    if (client == MailClient::Drafts || client == MailClient::Imap)
        return std::nullopt;
    const CommandLineClient& commandLine = commandLineOf(client);
    const QString program = CommandLineApplication::find(commandLine);
    if (program.isEmpty())
        return std::nullopt; // the availability test has its own message
    // Hands the found program path, the messages' text and the settings file to the shared
    // command-line check.
    return commandLineRefusal(commandLine, program, subject, recipients, body, m_settingsFile);
}

QString MailProgram::madeAs()
{
    switch (chosenClient()) {
    case MailClient::Thunderbird:
    case MailClient::Evolution:
    case MailClient::KMail:
        // Command-line clients only receive the message, which the program may still lose, so the
        // wording says so.
        return QStringLiteral("handed over to ") + programName();
    default:
        return MailComponent::madeAs();
    }
}

QString MailProgram::programName()
{
    switch (chosenClient()) {
    case MailClient::Drafts:
        // For drafts, the place is the drafts folder as the accounts describe it.
        return m_accounts.draftsPlace();
    case MailClient::Thunderbird:
        return QStringLiteral("Thunderbird");
    case MailClient::Evolution:
        return QStringLiteral("Evolution");
    case MailClient::KMail:
        return QStringLiteral("KMail");
    case MailClient::Imap:
        return m_accounts.imapAccount().place();
    }
    return MailComponent::programName();
}

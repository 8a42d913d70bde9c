#include "mailprogram.h"

#include "commandlinecheck.h"
#include "commandlineclient.h"
#include "drafts/draftsbackend.h"
#include "drafts/draftsfolderpath.h"
#include "evolution/evolutioncompose.h"
#include "failure.h"
#include "kmail/kmailcompose.h"
#include "mailprogramtexts.h"
#include "outgoingfolder.h"
#include "thunderbird/thunderbirdcompose.h"
#include "thunderbird/thunderbirdprofile.h"

#include <QDir>
#include <QStandardPaths>

namespace {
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

MailProgram::MailProgram(SettingReader readSetting, const QString& settingsFile, Desktop& desktop)
    : m_readSetting(std::move(readSetting)), m_settingsFile(settingsFile), m_desktop(desktop)
{
}

QString MailProgram::defaultDraftsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Parcelwick Drafts");
}

QString MailProgram::draftsFolder() const
{
    return resolveDraftsFolder(m_readSetting(DraftsFolderKey, QString()), QDir::homePath(),
                               defaultDraftsFolder());
}

bool MailProgram::isInstalled(MailClient client)
{
    return client == MailClient::Drafts ||
           !CommandLineApplication::find(commandLineOf(client)).isEmpty();
}

bool MailProgram::isUsable(MailClient client)
{
    if (!isInstalled(client))
        return false;
    return client != MailClient::Thunderbird || ThunderbirdProfile::check(QDir::homePath()).state ==
                                                    ThunderbirdProfile::Readiness::Ready;
}

MailClient MailProgram::chosenClient()
{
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
    if (!m_outgoingCleaned) {
        m_outgoingCleaned = true;
        OutgoingFolder::removeOlderThan(OutgoingFolder::KeepFor);
    }
    const MailClient client = chosenClient();
    if (client == MailClient::Drafts) {
        try {
            return std::make_unique<DraftsApplication>(draftsFolder(), m_desktop);
        } catch (const Failure& failure) {
            throw Failure(
                MailProgramTexts::draftsFolderUnusable(failure.description(), m_settingsFile));
        }
    }
    const CommandLineClient& commandLine = commandLineOf(client);
    if (!isInstalled(client))
        throw Failure(MailProgramTexts::notInstalled(commandLine, m_settingsFile));
    // An account once found stays: the profile is not read again for every message.
    if (client == MailClient::Thunderbird && !m_thunderbirdAccountFound) {
        const auto readiness = ThunderbirdProfile::check(QDir::homePath());
        if (readiness.state != ThunderbirdProfile::Readiness::Ready)
            throw Failure(
                MailProgramTexts::thunderbirdWithoutAccount(readiness.profile, m_settingsFile));
        m_thunderbirdAccountFound = true;
    }
    return std::make_unique<CommandLineApplication>(commandLine);
}

std::optional<QString> MailProgram::refusal(const QString& subject, const QStringList& recipients,
                                            const QString& body)
{
    const MailClient client = chosenClient();
    if (client == MailClient::Drafts)
        return std::nullopt;
    const CommandLineClient& commandLine = commandLineOf(client);
    const QString program = CommandLineApplication::find(commandLine);
    if (program.isEmpty())
        return std::nullopt; // the availability test has its own message
    return commandLineRefusal(commandLine, program, subject, recipients, body, m_settingsFile);
}

QString MailProgram::programName()
{
    switch (chosenClient()) {
    case MailClient::Drafts:
        return QStringLiteral("the drafts folder \"%1\"")
            .arg(QDir::toNativeSeparators(draftsFolder()));
    case MailClient::Thunderbird:
        return QStringLiteral("Thunderbird");
    case MailClient::Evolution:
        return QStringLiteral("Evolution");
    case MailClient::KMail:
        return QStringLiteral("KMail");
    case MailClient::Outlook:
    case MailClient::Mapi:
        break; // Windows only
    }
    return MailComponent::programName();
}

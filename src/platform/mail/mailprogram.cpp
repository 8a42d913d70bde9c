#include "mailprogram.h"

#include "commandlineclient.h"
#include "drafts/draftsbackend.h"
#include "evolution/evolutioncompose.h"
#include "kmail/kmailcompose.h"
#include "outgoingfolder.h"
#include "thunderbird/thunderbirdcompose.h"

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

MailProgram::MailProgram(SettingReader readSetting, Desktop& desktop)
    : m_readSetting(std::move(readSetting)), m_desktop(desktop)
{
}

QString MailProgram::defaultDraftsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Parcelwick Drafts");
}

bool MailProgram::isInstalled(MailClient client)
{
    return client == MailClient::Drafts ||
           !CommandLineApplication::find(commandLineOf(client)).isEmpty();
}

MailClient MailProgram::chosenClient()
{
    if (const auto named = MailClientChoice::fromSetting(m_readSetting(ClientKey, Automatic)))
        return *named;
    // The desktop's default is asked once per run: the answer is a process away.
    if (!m_automaticChoice)
        m_automaticChoice = MailClientChoice::chooseAutomatically(
            MailClientChoice::defaultMailtoHandler(), &MailProgram::isInstalled);
    return *m_automaticChoice;
}

std::unique_ptr<MailApplication> MailProgram::createApplication()
{
    if (!m_outgoingCleaned) {
        m_outgoingCleaned = true;
        OutgoingFolder::removeOlderThan(OutgoingFolder::KeepFor);
    }
    const MailClient client = chosenClient();
    if (client == MailClient::Drafts)
        return std::make_unique<DraftsApplication>(draftsFolder(), m_desktop);
    return std::make_unique<CommandLineApplication>(commandLineOf(client));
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
    }
    return MailComponent::programName();
}

QString MailProgram::draftsFolder() const
{
    const QString folder = m_readSetting(DraftsFolderKey, QString()).trimmed();
    return folder.isEmpty() ? defaultDraftsFolder() : folder;
}

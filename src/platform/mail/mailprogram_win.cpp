#include "mailprogram.h"
#include "outlook/outlookbackend.h"

// On Windows the messages open in Outlook, through its automation object.

MailProgram::MailProgram(SettingReader readSetting, const QString& settingsFile, Desktop& desktop)
    : m_readSetting(std::move(readSetting)), m_settingsFile(settingsFile), m_desktop(desktop)
{
}

bool MailProgram::isInstalled(MailClient client)
{
    return client == MailClient::Outlook;
}

bool MailProgram::isUsable(MailClient client)
{
    return isInstalled(client);
}

MailClient MailProgram::chosenClient()
{
    return MailClient::Outlook;
}

std::unique_ptr<MailApplication> MailProgram::createApplication()
{
    return std::make_unique<OutlookApplication>();
}

std::optional<QString> MailProgram::refusal(const QString&, const QStringList&, const QString&)
{
    return std::nullopt;
}

QString MailProgram::programName()
{
    return QStringLiteral("Outlook");
}

#include "failure.h"
#include "mailprogram.h"
#include "mapi/mapibackend.h"
#include "outlook/outlookbackend.h"

MailProgram::MailProgram(SettingReader readSetting, const QString& settingsFile, Desktop&)
    : m_readSetting(std::move(readSetting)), m_settingsFile(settingsFile)
{
}

WindowsMailClient MailProgram::chosenClient()
{
    if (const auto named = WindowsClientChoice::fromSetting(m_readSetting(ClientKey, Automatic)))
        return *named;
    // Creating Outlook's object starts Outlook: asked once, not for every message.
    if (!m_automaticChoice)
        m_automaticChoice = WindowsClientChoice::chooseAutomatically(
            [] {
                try {
                    OutlookApplication outlook;
                    return true;
                } catch (...) {
                    return false;
                }
            },
            WindowsClientChoice::defaultMapiProgram());
    return *m_automaticChoice;
}

std::unique_ptr<MailApplication> MailProgram::createApplication()
{
    if (chosenClient() == WindowsMailClient::Outlook)
        return std::make_unique<OutlookApplication>();
    const QString program = WindowsClientChoice::defaultMapiProgram();
    if (program.isEmpty())
        throw Failure(
            QStringLiteral(
                "No default mail program is set up on this computer, so no message can be "
                "opened through Simple MAPI. Choose your mail program as the default for "
                "e-mail in Windows' settings (Apps, Default apps), or set Client in section "
                "Mail of the settings (%1) to outlook to use the classic Outlook.")
                .arg(m_settingsFile));
    return std::make_unique<MapiApplication>(program);
}

QString MailProgram::programName()
{
    if (chosenClient() == WindowsMailClient::Outlook)
        return QStringLiteral("Outlook");
    const QString program = WindowsClientChoice::defaultMapiProgram();
    return program.isEmpty() ? QStringLiteral("the default mail program") : program;
}

bool MailProgram::composeWaitsForUser()
{
    return chosenClient() == WindowsMailClient::Mapi;
}

bool MailProgram::explainsOwnFailures()
{
    return chosenClient() == WindowsMailClient::Mapi;
}

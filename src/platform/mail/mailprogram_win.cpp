#include "mailprogram.h"
#include "outlook/outlookbackend.h"

// On Windows the messages open in Outlook, through its automation object.

MailProgram::MailProgram(SettingReader readSetting, const QString& settingsFile, Desktop&)
    : m_readSetting(std::move(readSetting)), m_settingsFile(settingsFile)
{
}

std::unique_ptr<MailApplication> MailProgram::createApplication()
{
    return std::make_unique<OutlookApplication>();
}

QString MailProgram::programName()
{
    return QStringLiteral("Outlook");
}

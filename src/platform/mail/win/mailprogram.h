#pragma once

#include "mailcomponent.h"

#include <functional>

class Desktop;
class Dialogs;

// The mail-program component on Windows: Outlook through its automation object.
// Section "Mail" of the settings is read as on other systems.
class MailProgram : public MailComponent
{
public:
    static inline const QString Section = QStringLiteral("Mail");
    static inline const QString ClientKey = QStringLiteral("Client");
    static inline const QString Automatic = QStringLiteral("auto");

    // Reads one value of the section, or the default given.
    using SettingReader = std::function<QString(const QString& key, const QString& defaultValue)>;

    // settingsFile is where the user changes the section, named in messages.
    MailProgram(SettingReader readSetting, const QString& settingsFile, Desktop& desktop);
    void setDialogs(Dialogs*) {}
    std::unique_ptr<MailApplication> createApplication() override;
    QString programName() override;

private:
    SettingReader m_readSetting;
    QString m_settingsFile;
};

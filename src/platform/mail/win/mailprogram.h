#pragma once

#include "mailcomponent.h"
#include "windowsclientchoice.h"

#include <functional>
#include <optional>

class Desktop;
class Dialogs;

// The mail-program component on Windows: the classic Outlook through its automation
// object, or the default mail program through Simple MAPI, as the setting `Client` of
// section "Mail" chooses (auto, outlook or mapi).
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
    bool composeWaitsForUser() override;
    bool explainsOwnFailures() override;

    // The program the settings lead to now; "auto" is settled once.
    WindowsMailClient chosenClient();

private:
    SettingReader m_readSetting;
    QString m_settingsFile;
    std::optional<WindowsMailClient> m_automaticChoice;
};

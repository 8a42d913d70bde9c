#pragma once

#include "mailclientchoice.h"
#include "mailcomponent.h"

#include <functional>
#include <optional>

class Desktop;

// The mail-program component of this platform: the backend that the settings
// choose (section "Mail": `Client` = auto, drafts, thunderbird, evolution or kmail;
// `DraftsFolder` for drafts), created anew for every application object.
class MailProgram : public MailComponent
{
public:
    static inline const QString Section = QStringLiteral("Mail");
    static inline const QString ClientKey = QStringLiteral("Client");
    static inline const QString DraftsFolderKey = QStringLiteral("DraftsFolder");
    static inline const QString Automatic = QStringLiteral("auto");

    // Reads one value of the section, or the default given.
    using SettingReader = std::function<QString(const QString& key, const QString& defaultValue)>;

    MailProgram(SettingReader readSetting, Desktop& desktop);
    std::unique_ptr<MailApplication> createApplication() override;
    QString programName() override;

    // The backend the settings lead to now.
    MailClient chosenClient();
    // The documents folder + "/Parcelwick Drafts".
    static QString defaultDraftsFolder();
    static bool isInstalled(MailClient client);

private:
    QString draftsFolder() const;

    SettingReader m_readSetting;
    Desktop& m_desktop;
    std::optional<MailClient> m_automaticChoice;
    bool m_outgoingCleaned = false;
};

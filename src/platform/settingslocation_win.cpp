#include "settingswording.h"

#include <memory>
#include <QSettings>

// Where earlier installs kept their values: one registry key per section.
std::unique_ptr<QSettings> openNativeSettings(const QString& application)
{
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") + application,
        QSettings::NativeFormat);
}

const SettingsWording& SettingsWording::systemWords()
{
    return windowsWords();
}

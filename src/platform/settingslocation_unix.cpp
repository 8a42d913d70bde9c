/*
 * On Unix the native store is a QSettings file for the user named after the application, and texts
 * use the Linux wording.
 */
#include "settingswording.h"

#include <memory>
#include <QSettings>

// $XDG_CONFIG_HOME/<application>/<application>.conf, one group per section.
std::unique_ptr<QSettings> openNativeSettings(const QString& application)
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, application,
                                       application);
}

const SettingsWording& SettingsWording::systemWords()
{
    return linuxWords();
}

#pragma once

#include <optional>
#include <QString>

// What the drafts folder setting needs to know of the system.
namespace DraftsFolderPlatform {

// The home folder of the user name; nothing, with the reason in words for the user,
// when there is no such user or the system cannot tell.
std::optional<QString> homeOfUser(const QString& name, QString* whyNot);

// The setting with "/" between folder names, where the system also writes "\\".
QString withSlashes(const QString& setting);

// Whether the first name of the setting is a variable of the system's own form that
// Parcelwick does not fill in (%NAME% on Windows).
bool isVariable(const QString& firstName);

// The text after "key=" in the section of the settings file, exactly as the file holds
// it; empty when it has no such line, or where the settings are no text file.
QString rawSettingLine(const QString& settingsFile, const QString& section, const QString& key);

} // namespace DraftsFolderPlatform

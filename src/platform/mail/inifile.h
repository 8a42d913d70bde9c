#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <utility>

// INI-style files as mail programs write them (Mozilla's profiles.ini, GLib key files,
// KDE's configuration), read plainly: [group] lines, and key=value lines where the value
// is the text after the first '='. Groups in file order; nothing when unreadable.
namespace IniFile {

using Group = QHash<QString, QString>;
QList<std::pair<QString, Group>> read(const QString& path);

// $XDG_CONFIG_HOME, else home + "/.config".
QString configHome(const QString& home);

} // namespace IniFile

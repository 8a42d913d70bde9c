/*
 * Reads INI-style files into groups kept in file order, and finds the user's configuration folder
 * from XDG_CONFIG_HOME.
 */
#include "inifile.h"

#include <QFile>

namespace IniFile {

QList<std::pair<QString, Group>> read(const QString& path)
{
    QList<std::pair<QString, Group>> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    // Each line is trimmed, which also removes the '\r' of CRLF endings. A value keeps its inner
    // text, including any further '='.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            groups.append({line.mid(1, line.size() - 2), {}});
        } else if (const qsizetype equals = line.indexOf(QLatin1Char('='));
                   equals > 0 && !groups.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            groups.last().second.insert(line.left(equals).trimmed(), line.mid(equals + 1));
        }
    }
    return groups;
}

QString configHome(const QString& home)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    return config.isEmpty() ? home + QStringLiteral("/.config") : config;
}

} // namespace IniFile

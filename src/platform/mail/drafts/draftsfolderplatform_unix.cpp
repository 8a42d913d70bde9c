/*
 * Unix side of DraftsFolderPlatform: user homes come from the password database, settings already
 * use "/", no variable form is refused, and the raw setting line is read from the settings file
 * itself.
 */
#include "draftsfolderplatform.h"
#include "inifile.h"

#include <pwd.h>
#include <QFile>

namespace DraftsFolderPlatform {

std::optional<QString> homeOfUser(const QString& name, QString* whyNot)
{
    // The name goes out in the local 8-bit encoding, and the home folder comes back through
    // QFile::decodeName.
    const passwd* user = ::getpwnam(name.toLocal8Bit().constData());
    if (!user || !user->pw_dir) {
        *whyNot = QStringLiteral("there is no user \"%1\"").arg(name);
        return std::nullopt;
    }
    return QFile::decodeName(user->pw_dir);
}

QString withSlashes(const QString& setting)
{
    return setting;
}

bool isVariable(const QString&)
{
    return false;
}

QString rawSettingLine(const QString& settingsFile, const QString& section, const QString& key)
{
    QString value;
    // Sections match without regard to case; when several hold the key, the last one read wins.
    for (const auto& [name, group] : IniFile::read(settingsFile)) {
        if (name.compare(section, Qt::CaseInsensitive) == 0 && group.contains(key))
            value = group.value(key);
    }
    return value;
}

} // namespace DraftsFolderPlatform

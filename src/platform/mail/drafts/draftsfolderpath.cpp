#include "draftsfolderpath.h"

#include <QDir>

QString resolveDraftsFolder(const QString& setting, const QString& home,
                            const QString& defaultFolder)
{
    QString path = setting.trimmed();
    if (path.isEmpty())
        return defaultFolder;
    for (const QString& homeName :
         {QStringLiteral("~"), QStringLiteral("$HOME"), QStringLiteral("${HOME}")}) {
        if (path == homeName || path.startsWith(homeName + QLatin1Char('/'))) {
            path = home + path.mid(homeName.size());
            break;
        }
    }
    if (QDir::isRelativePath(path))
        path = home + QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

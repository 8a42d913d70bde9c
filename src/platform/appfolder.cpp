/*
 * Finds the folder the program runs from, unless setOverride has named another; file() and
 * isInstalledCopy() both start from path(), so an override moves all three answers.
 */
#include "appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace AppFolder {
namespace {
// A function-local static, so it exists before the first call reads it; empty means no override.
QString& overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString path()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    // applicationDirPath() already resolves the link an installed copy is started through.
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString file(const QString& name)
{
    return path() + QDir::separator() + name;
}

bool isInstalledCopy()
{
    const QDir folder(QDir::fromNativeSeparators(path()));
    // Walks up two levels: the folder must be "parcelwick" inside "lib", and the level above "lib"
    // must hold bin/parcelwick.
    QDir prefix = folder;
    if (folder.dirName() != QStringLiteral("parcelwick") || !prefix.cdUp() ||
        prefix.dirName() != QStringLiteral("lib") || !prefix.cdUp())
        return false;
    return QFileInfo::exists(prefix.filePath(QStringLiteral("bin/parcelwick")));
}

void setOverride(const QString& folder)
{
    overrideFolder() = QDir::toNativeSeparators(folder);
}

} // namespace AppFolder

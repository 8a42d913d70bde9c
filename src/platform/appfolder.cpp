#include "appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace AppFolder {
namespace {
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

void setOverride(const QString& folder)
{
    overrideFolder() = QDir::toNativeSeparators(folder);
}

} // namespace AppFolder

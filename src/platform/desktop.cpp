/*
 * Implements Desktop on Qt's desktop services and cursor; each file path is first made absolute
 * and turned into a file URL before it is handed on.
 */
#include "desktop.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>

bool QtDesktop::open(const QString& path)
{
    return QDesktopServices::openUrl(localFileUrl(path));
}

QStringList QtDesktop::openCommand(const QString& path)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // With no xdg-open on the search path, callers get an empty list.
    if (opener.isEmpty())
        return {};
    return {opener, localFileUrl(path).toString(QUrl::FullyEncoded)};
}

bool QtDesktop::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QPoint QtDesktop::cursorPos()
{
    return QCursor::pos();
}

QUrl localFileUrl(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

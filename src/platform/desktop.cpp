#include "desktop.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>

bool QtDesktop::open(const QString& path)
{
    return QDesktopServices::openUrl(localFileUrl(path));
}

QPoint QtDesktop::cursorPos()
{
    return QCursor::pos();
}

QUrl localFileUrl(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

#include "desktop.h"

#include <QCursor>
#include <QDesktopServices>
#include <QUrl>

bool QtDesktop::open(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QPoint QtDesktop::cursorPos()
{
    return QCursor::pos();
}

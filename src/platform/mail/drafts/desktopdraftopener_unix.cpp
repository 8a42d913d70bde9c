/*
 * Opens a draft through the desktop's open command, failing when there is none, and runs that
 * command through HandOver under its file name.
 */
#include "desktop.h"
#include "desktopdraftopener.h"
#include "failure.h"
#include "handover.h"

#include <QFileInfo>

void DesktopDraftOpener::open(const QString& path)
{
    const QStringList opener = m_desktop.openCommand(path);
    if (opener.isEmpty())
        throw Failure(
            QStringLiteral("no program to open it was found (xdg-open is not installed)"));
    m_handOver.run(QFileInfo(opener.first()).fileName(), opener.first(), opener.mid(1),
                   m_busName());
}

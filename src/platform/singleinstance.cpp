/*
 * Unminimises the window while keeping a maximised or full-screen state, then shows, raises and
 * focuses it.
 */
#include "singleinstance.h"

#include <QWidget>

void SingleInstance::showInFront(QWidget& window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

/*
 * Reports a missing display on Unix other than macOS; elsewhere it always gives an empty text.
 */
#include "displaycheck.h"

#include <QtGlobal>

QString MissingDisplayReason()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Any one of the three variables is enough to pass.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return QStringLiteral("Parcelwick needs a graphical desktop: no DISPLAY or "
                              "WAYLAND_DISPLAY is set (try: xvfb-run parcelwick).");
#endif
    return QString();
}

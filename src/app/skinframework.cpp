/*
 * Reads a skin file whole as style-sheet text and sets it on a window; loadSkin must succeed
 * before applyWindow, which otherwise throws. Options and apply flags are only stored here.
 */
#include "skinframework.h"

#include "failure.h"

#include <QFile>
#include <QWidget>

void SkinFramework::loadSkin(const QString& path, const QString& /*iniName*/)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("Could not load the skin %1: %2").arg(path, file.errorString()));
    m_styleSheet = QString::fromUtf8(file.readAll());
    // isLoaded tests for a null string, so a null result is replaced by an empty, non-null one and
    // the skin still counts as loaded.
    if (m_styleSheet.isNull())
        m_styleSheet = QStringLiteral("");
}

void SkinFramework::setOption(int option, bool on)
{
    if (on)
        m_options.insert(option);
    else
        m_options.remove(option);
}

void SkinFramework::applyWindow(QWidget* window)
{
    if (!isLoaded())
        throw Failure(QStringLiteral("No skin is loaded."));
    if (!window)
        throw Failure(QStringLiteral("Invalid window handle."));
    window->setStyleSheet(m_styleSheet);
}

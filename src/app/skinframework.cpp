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
    if (m_styleSheet.isNull())
        m_styleSheet = QStringLiteral("");
}

void SkinFramework::setOption(int option, bool on)
{
    if (option == OptionChildControls)
        m_childControls = on;
    else if (option == OptionSystemColors)
        m_systemColors = on;
}

bool SkinFramework::option(int option) const
{
    if (option == OptionChildControls)
        return m_childControls;
    if (option == OptionSystemColors)
        return m_systemColors;
    return false;
}

void SkinFramework::applyWindow(QWidget* window)
{
    if (!isLoaded())
        throw Failure(QStringLiteral("No skin is loaded."));
    if (!window)
        throw Failure(QStringLiteral("Invalid window handle."));
    window->setStyleSheet(m_styleSheet);
}

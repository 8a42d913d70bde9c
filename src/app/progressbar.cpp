/*
 * Keeps a 0-to-100 bar that paints a stored caption as its text.
 */
#include "progressbar.h"

#include "failure.h"

#include <cmath>

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setBarText(RestingText);
}

void ProgressBar::setBarText(const QString& text)
{
    m_text = text;
    update();
}

void ProgressBar::setBarValue(double value)
{
    // nearbyint rounds in the current mode, half to even by default: 100.4 becomes 100, while
    // 100.6 becomes 101 and throws; a NaN fails both comparisons and throws too.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= minimum() && rounded <= maximum()))
        throw Failure(QStringLiteral("Invalid property value"), Failure::InvalidPropertyValue);
    setValue(static_cast<int>(rounded));
}

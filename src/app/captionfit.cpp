#include "captionfit.h"

#include <cmath>
#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
bool fits(const QFont& font, const QString& text, QSize room)
{
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height();
}

// The size of the font in points, and the same font at another size; fonts given in
// pixels stay in pixels.
double pointsOf(const QFont& font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
}

QFont resized(const QFont& font, double points)
{
    QFont smaller = font;
    if (font.pointSizeF() > 0)
        smaller.setPointSizeF(points);
    else
        smaller.setPixelSize(std::max(1, int(std::floor(points / 0.75))));
    return smaller;
}
} // namespace

CaptionFit::CaptionFit(QPushButton* button)
    : QObject(button), m_button(button), m_wanted(button->font()), m_fitted(button->font())
{
    button->installEventFilter(this);
}

void CaptionFit::keepWhole(QPushButton* button)
{
    (new CaptionFit(button))->fit();
}

QRect CaptionFit::captionRect(const QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    if (button.isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

QFont CaptionFit::fitting(const QFont& font, const QString& text, QSize room)
{
    if (fits(font, text, room))
        return font;
    // Sizes do not scale evenly (hinting, whole pixels): start from the proportion,
    // then step down by quarter points until the caption fits.
    const QFontMetrics metrics(font);
    const double scale =
        std::min(room.width() / std::max(1.0, double(metrics.horizontalAdvance(text))),
                 room.height() / std::max(1.0, double(metrics.height())));
    double points = std::floor(pointsOf(font) * scale * 4) / 4;
    QFont smaller = resized(font, std::max(points, MinimumPoints));
    while (!fits(smaller, text, room) && points > MinimumPoints) {
        points -= 0.25;
        smaller = resized(font, std::max(points, MinimumPoints));
    }
    return smaller;
}

void CaptionFit::fit()
{
    m_fitting = true;
    m_fitted = fitting(m_wanted, m_button->text(), captionRect(*m_button).size());
    if (m_button->font() != m_fitted)
        m_button->setFont(m_fitted);
    m_fitting = false;
}

bool CaptionFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_button || m_fitting)
        return false;
    switch (event->type()) {
    case QEvent::FontChange:
        // Someone else chose a font (a style sheet, the program): that one is wanted now.
        if (m_button->font() == m_fitted)
            return false;
        m_wanted = m_button->font();
        fit();
        break;
    case QEvent::StyleChange:
    case QEvent::Resize:
    case QEvent::Show:
        fit();
        break;
    default:
        break;
    }
    return false;
}

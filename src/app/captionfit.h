#pragma once

#include <QFont>
#include <QObject>

class QPushButton;

// Keeps a button's caption whole in the font the system gives: where the caption is
// wider (or taller) than the room the button's style leaves for it, the button gets a
// smaller size of its own font, never a cut caption. It looks again whenever the
// button's font, style or size changes.
class CaptionFit : public QObject
{
public:
    // From now on, for the button's life.
    static void keepWhole(QPushButton* button);
    // Where the style draws the caption of the button.
    static QRect captionRect(const QPushButton& button);
    // The font, or a smaller size of it, in which text fits within room; never smaller
    // than MinimumPoints.
    static QFont fitting(const QFont& font, const QString& text, QSize room);

    static constexpr double MinimumPoints = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CaptionFit(QPushButton* button);
    void fit();

    QPushButton* m_button;
    QFont m_wanted;
    QFont m_fitted;
    bool m_fitting = false;
};

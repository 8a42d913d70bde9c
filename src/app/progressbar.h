#pragma once

#include <QProgressBar>

// A progress bar from 0 to 100 that shows its caption text on the bar.
class ProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    static inline const QString RestingText = QStringLiteral("Progress Bar");

    explicit ProgressBar(QWidget* parent = nullptr);

    QString barText() const { return m_text; }
    void setBarText(const QString& text);
    // What the bar shows: the caption as it stands, never expanded like a format.
    QString text() const override { return m_text; }

    // Throws Failure for a value outside 0 to 100, as the classic control did.
    void setBarValue(double value);

private:
    QString m_text;
};

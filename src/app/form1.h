#pragma once

#include "skinframework.h"

#include <optional>
#include <QCursor>
#include <QWidget>

class ListView;
class ProgressBar;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The main window: the file list, the recipient group, the progress bar and the
// buttons. It owns its controls and the window's pointer and knows nothing of the
// commands behind them.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    // The window's pointer values.
    enum Pointer
    {
        Default = 0,
        Arrow = 1,
        Hourglass = 11,
        Custom = 99
    };

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    ListView* listView1() const { return m_listView1; }
    ListView* listView2() const { return m_listView2; }
    QLineEdit* text2() const { return m_text2; }
    QPlainTextEdit* text3() const { return m_text3; }
    QGroupBox* frame1() const { return m_frame1; }
    QLabel* label2() const { return m_label2; }
    QLabel* label3() const { return m_label3; }
    ProgressBar* progressBar1() const { return m_progressBar1; }
    // PushButton1 to PushButton11 by number (8 and 9 do not exist).
    QPushButton* pushButton(int number) const;
    SkinFramework& skinFramework1() { return m_skinFramework1; }

    int mousePointer() const { return m_mousePointer; }
    void setMousePointer(int pointer);
    bool isBusy() const { return m_mousePointer == Hourglass; }
    // The cursor shown for the custom pointer; the arrow until one is set.
    void setMouseIcon(const QCursor& cursor);
    bool hasMouseIcon() const { return m_mouseIcon.has_value(); }

    void centerOnScreen();

signals:
    // The window is about to close; a handler that sets *cancel keeps it open.
    void queryUnload(bool* cancel);
    // The window has closed.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addButton(QWidget* parent, int number, const QString& caption, QRect geometry);
    void setTabOrder();
    void hover(int pointer);

    ListView* m_listView1;
    QGroupBox* m_frame1;
    QLabel* m_label2;
    QLineEdit* m_text2;
    QLabel* m_label3;
    QPlainTextEdit* m_text3;
    ListView* m_listView2;
    ProgressBar* m_progressBar1;
    QPushButton* m_buttons[12] = {};
    SkinFramework m_skinFramework1;

    int m_mousePointer = Default;
    std::optional<QCursor> m_mouseIcon;
};

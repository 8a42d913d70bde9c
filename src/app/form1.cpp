/*
 * Builds the fixed-size main window: a file list with its buttons at the top, an Email Options
 * frame holding subject, body, a recipient list and its buttons, and a progress bar and start
 * button at the bottom. Controls are placed through Layout, named like Frame1 or PushButton6, and
 * buttons are kept by number for pushButton. Event filters switch the window's pointer between
 * Custom over buttons and Default over the window, frame and recipient list, unless an hourglass
 * shows. Closing first asks listeners through queryUnload whether to cancel, then announces
 * unloaded.
 */
#include "form1.h"

#include "captionfit.h"
#include "layout.h"
#include "listview.h"
#include "progressbar.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// Every text font is Arial bold at a given point size; where Arial is missing, the system
// substitutes its own face.
QFont arialBold(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}
template <class Control> Control* place(Control* control, const QString& name, QRect geometry)
{
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}
} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Layout::pixels(8040), Layout::pixels(8535));
    setFont(arialBold(9));
    // Without automatic fill, the palette's white window colour would not be painted.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setMouseTracking(true);
    // The window watches its own mouse moves, as it does for the frame, buttons and recipient
    // list, so eventFilter can set the pointer.
    installEventFilter(this);

    m_listView1 = place(new ListView(this), "ListView1", Layout::rect(120, 120, 7800, 1800));
    m_listView1->setFont(arialBold(9));
    m_listView1->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Move | line to right and "
        "out of window to reveal full names."));
    m_listView1->setAcceptDrops(true);
    m_listView1->setDragDropMode(QAbstractItemView::DropOnly);

    m_frame1 = place(new QGroupBox(QStringLiteral("Email Options"), this), "Frame1",
                     Layout::rect(120, 2970, 7800, 4395));
    m_frame1->setMouseTracking(true);
    m_frame1->installEventFilter(this);

    m_label2 = place(new QLabel(QStringLiteral("Subject:"), m_frame1), "Label2",
                     Layout::rect(270, 2945, 690, 225));
    m_text2 = place(new QLineEdit(m_frame1), "Text2", Layout::rect(1305, 2900, 6225, 345));
    m_label3 = place(new QLabel(QStringLiteral("Body:"), m_frame1), "Label3",
                     Layout::rect(270, 3390, 465, 225));
    m_text3 = place(new QPlainTextEdit(m_frame1), "Text3", Layout::rect(1305, 3345, 6225, 870));
    m_text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text3->setTabChangesFocus(true);

    m_listView2 = place(new ListView(m_frame1), "ListView2", Layout::rect(240, 315, 7300, 1410));
    m_listView2->setFont(arialBold(9));
    m_listView2->setToolTip(
        QStringLiteral("Move | line to right and out of window to reveal full names."));
    // Mouse moves over a list arrive at its viewport, not at the list itself, so the viewport is
    // watched.
    m_listView2->viewport()->installEventFilter(this);

    addButton(m_frame1, 6, QStringLiteral("Add One Email Address"),
              Layout::rect(240, 1830, 3600, 405));
    addButton(m_frame1, 5, QStringLiteral("Load Addresses From File"),
              Layout::rect(3960, 1830, 3600, 405));
    addButton(m_frame1, 3, QStringLiteral("Clear List"), Layout::rect(240, 2340, 3600, 405));
    addButton(m_frame1, 7, QStringLiteral("Load Sample/Example Emails"),
              Layout::rect(3960, 2340, 3600, 405));

    m_progressBar1 =
        place(new ProgressBar(this), "ProgressBar1", Layout::rect(120, 8010, 7800, 405));

    // The number becomes both the object name suffix and the index in m_buttons: 4 gives
    // PushButton4 and pushButton(4).
    addButton(this, 4, QStringLiteral("Add File(s)"), Layout::rect(120, 2010, 3840, 405));
    addButton(this, 1, QStringLiteral("Add All Files In Folder"),
              Layout::rect(4080, 2010, 3840, 405));
    addButton(this, 2, QStringLiteral("Start Zipping and Compose Email"),
              Layout::rect(120, 7485, 7800, 405));
    addButton(this, 10, QStringLiteral("Clear List"), Layout::rect(120, 2520, 3840, 405));
    addButton(this, 11, QStringLiteral("Load Sample/Example Files"),
              Layout::rect(4080, 2520, 3840, 405));

    // Only the window, the frame, the recipient list and the buttons react to the
    // mouse moving over them; nothing passes its moves on to the control beneath.
    for (QWidget* quiet : std::initializer_list<QWidget*>{m_label2, m_label3, m_text2, m_text3,
                                                          m_progressBar1, m_listView1, m_listView2})
        quiet->setAttribute(Qt::WA_NoMousePropagation);

    // The captions are never cut off, whatever font the system puts in for Arial.
    for (QLabel* label : {m_label2, m_label3})
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());

    setTabOrder();
}

Form1::~Form1()
{
    // The widgets go after this body, and the lists' models announce their emptying as
    // they go: nothing connected to the window may run on what is left of it then.
    const QList<QObject*> parts = findChildren<QObject*>();
    for (QObject* part : parts)
        QObject::disconnect(part, nullptr, this, nullptr);
}

QPushButton* Form1::addButton(QWidget* parent, int number, const QString& caption, QRect geometry)
{
    auto* button =
        place(new QPushButton(caption, parent), "PushButton" + QString::number(number), geometry);
    // The font must be set before keepWhole, which takes the button's current font as the one it
    // wants and shrinks from there.
    button->setFont(arialBold(11.25));
    button->setAutoDefault(false);
    button->setMouseTracking(true);
    button->installEventFilter(this);
    button->setAttribute(Qt::WA_NoMousePropagation);
    CaptionFit::keepWhole(button);
    m_buttons[number] = button;
    return button;
}

void Form1::setTabOrder()
{
    // Tab runs from the file list to subject, body and recipient list, then the frame's buttons 6,
    // 5 and 3, the window's 4, 1, 2, 10 and 11, and last the frame's 7.
    const QList<QWidget*> order = {m_listView1,  m_text2,      m_text3,       m_listView2,
                                   m_buttons[6], m_buttons[5], m_buttons[3],  m_buttons[4],
                                   m_buttons[1], m_buttons[2], m_buttons[10], m_buttons[11],
                                   m_buttons[7]};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

QPushButton* Form1::pushButton(int number) const
{
    // Numbers outside 1 to 11 give null instead of indexing past the buttons.
    return number >= 1 && number <= 11 ? m_buttons[number] : nullptr;
}

void Form1::setMousePointer(int pointer)
{
    m_mousePointer = pointer;
    switch (pointer) {
    case Hourglass:
        setCursor(Qt::WaitCursor);
        break;
    case Custom:
        // Custom with no mouse icon set shows the ordinary arrow; any other unnamed number removes
        // the window's own cursor.
        setCursor(m_mouseIcon.value_or(QCursor(Qt::ArrowCursor)));
        break;
    case Arrow:
        setCursor(Qt::ArrowCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

void Form1::setMouseIcon(const QCursor& cursor)
{
    m_mouseIcon = cursor;
    // While another pointer is active, the icon is only stored, and a later
    // setMousePointer(Custom) applies it.
    if (m_mousePointer == Custom)
        setCursor(cursor);
}

// Sets the pointer only when it differs, so repeated moves over the same control do not reset the
// cursor each time.
void Form1::hover(int pointer)
{
    // Moving the mouse never clears the hourglass of a running operation.
    if (m_mousePointer != Hourglass && m_mousePointer != pointer)
        setMousePointer(pointer);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // Buttons get the Custom pointer and the window, frame and recipient viewport get Default;
        // the event always goes on to its target.
        if (qobject_cast<QPushButton*>(watched))
            hover(Custom);
        else if (watched == this || watched == m_frame1 || watched == m_listView2->viewport())
            hover(Default);
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::centerOnScreen()
{
    // screen() can be null; the window then stays where it is.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form1::closeEvent(QCloseEvent* event)
{
    bool cancel = false;
    // Listeners may set cancel through the pointer; the close is refused if cancel is true once
    // the signal returns, and only an accepted close emits unloaded.
    emit queryUnload(&cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    emit unloaded();
}

/*
 * Tests the main window as built. They check each control's parent, position in twips turned into
 * pixels, caption, tooltip and font, plus the fixed frame and the tab order. They also check the
 * pointer shown over each area, the skin colours, the title cut from the program name and the
 * progress bar's text. Finally they check that long list entries and captions stay whole. Most
 * tests build their own Form1. The cursor and skin tests first set up TestServices with or without
 * the shipped app folder and then run Form_Load or ApplySkin, because those read the folder.
 */
#include "captionfit.h"
#include "failure.h"
#include "form1.h"
#include "listview.h"
#include "progressbar.h"
#include "skin.h"
#include "startup.h"
#include "testservices.h"
#include "tst_app.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
QRect twips(int left, int top, int width, int height)
{
    // 15 twips to a pixel, rounded. For example, 120 gives 8, 7800 gives 520, 405 gives 27 and
    // 2945 gives 196.33, which rounds to 196.
    auto px = [](int t) { return qRound(t / 15.0); };
    return QRect(px(left), px(top), px(width), px(height));
}

// Widgets without a caption, such as lists and text boxes, give an empty string, which is what
// their rows in layout_data expect.
QString captionOf(QWidget* w)
{
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* frame = qobject_cast<QGroupBox*>(w))
        return frame->title();
    if (auto* bar = qobject_cast<ProgressBar*>(w))
        return bar->barText();
    return QString();
}

// True when the caption is whole in the font: as wide and as high as the room the
// button's style leaves for it, at most.
bool captionFits(const QPushButton& button, const QFont& font)
{
    // The room is measured with the button's own style, so the test and the form judge a fit in
    // the same way.
    const QRect room = CaptionFit::captionRect(button);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(button.text()) <= room.width() &&
           metrics.height() <= room.height();
}

// A font much wider than Arial (Monoid Loose, from Debian's fonts-monoid-loose) stands
// in for Arial, as the system's font does where Arial is missing, and is the program's
// font, for as long as this lives.
class WideFontForArial
{
public:
    // Substitution and QFont both name this family, and the tests compare resolved fonts against
    // it.
    static inline const QString Family = QStringLiteral("Monoid Loose");

    // The program's font is saved before anything changes so that the destructor can put it back.
    WideFontForArial() : m_applicationFont(QApplication::font())
    {
        // From here on, any font that asks for Arial resolves to the wide family, as long as its
        // files load below.
        QFont::insertSubstitution(QStringLiteral("Arial"), Family);
        // Adding the files also empties Qt's cache of fonts already made for "Arial".
        for (const QString& root :
             {QStringLiteral("/usr/share/fonts"), QStringLiteral("Z:/usr/share/fonts")}) {
            for (const QString& name : {QStringLiteral("Monoid-Bold-Loose.ttf"),
                                        QStringLiteral("Monoid-Regular-Loose.ttf")}) {
                // Both roots are tried. A file missing from a root gives a negative id and is
                // skipped, so whichever root holds the files supplies them.
                const int id = QFontDatabase::addApplicationFont(root + "/truetype/monoid/" + name);
                if (id >= 0)
                    m_ids << id;
            }
        }
        // 9 pt matches the size the layout gives window-level controls.
        QApplication::setFont(QFont(Family, 9));
    }
    // Undoes the constructor: the substitution, then the program's font, then the added files.
    ~WideFontForArial()
    {
        QFont::removeSubstitutions(QStringLiteral("Arial"));
        QApplication::setFont(m_applicationFont);
        for (int id : std::as_const(m_ids))
            QFontDatabase::removeApplicationFont(id);
    }
    // False when no file loaded from either root. The test then skips rather than measure with the
    // wrong font.
    bool installed() const { return !m_ids.isEmpty(); }

private:
    QFont m_applicationFont;
    // Ids from addApplicationFont, needed to remove exactly these files again.
    QList<int> m_ids;
};

// Tooltips are compared as exact strings.
const QString FileListTip = "Drag and drop files here. Double-click item to remove it. Move | "
                            "line to right and out of window to reveal full names.";
const QString RecipientTip = "Move | line to right and out of window to reveal full names.";
} // namespace

void Form1Test::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("toolTip");

    // Point sizes the layout was drawn with: 9 for lists, frames, labels and text boxes, 11.25 for
    // buttons.
    const double window = 9;
    const double button = 11.25;
    QTest::newRow("ListView1") << "ListView1"
                               << "Form1" << twips(120, 120, 7800, 1800) << "" << window
                               << FileListTip;
    // Frame1 is the parent of the rows from Label2 down, and their geometry is checked against the
    // widget's own geometry inside that parent.
    QTest::newRow("Frame1") << "Frame1"
                            << "Form1" << twips(120, 2970, 7800, 4395) << "Email Options" << window
                            << "";
    QTest::newRow("ProgressBar1") << "ProgressBar1"
                                  << "Form1" << twips(120, 8010, 7800, 405) << "Progress Bar"
                                  << window << "";
    QTest::newRow("PushButton4") << "PushButton4"
                                 << "Form1" << twips(120, 2010, 3840, 405) << "Add File(s)"
                                 << button << "";
    QTest::newRow("PushButton1") << "PushButton1"
                                 << "Form1" << twips(4080, 2010, 3840, 405)
                                 << "Add All Files In Folder" << button << "";
    QTest::newRow("PushButton2") << "PushButton2"
                                 << "Form1" << twips(120, 7485, 7800, 405)
                                 << "Start Zipping and Compose Email" << button << "";
    QTest::newRow("PushButton10") << "PushButton10"
                                  << "Form1" << twips(120, 2520, 3840, 405) << "Clear List"
                                  << button << "";
    QTest::newRow("PushButton11") << "PushButton11"
                                  << "Form1" << twips(4080, 2520, 3840, 405)
                                  << "Load Sample/Example Files" << button << "";
    QTest::newRow("Label2") << "Label2"
                            << "Frame1" << twips(270, 2945, 690, 225) << "Subject:" << window << "";
    QTest::newRow("Text2") << "Text2"
                           << "Frame1" << twips(1305, 2900, 6225, 345) << "" << window << "";
    QTest::newRow("Label3") << "Label3"
                            << "Frame1" << twips(270, 3390, 465, 225) << "Body:" << window << "";
    QTest::newRow("Text3") << "Text3"
                           << "Frame1" << twips(1305, 3345, 6225, 870) << "" << window << "";
    QTest::newRow("ListView2") << "ListView2"
                               << "Frame1" << twips(240, 315, 7300, 1410) << "" << window
                               << RecipientTip;
    QTest::newRow("PushButton6") << "PushButton6"
                                 << "Frame1" << twips(240, 1830, 3600, 405)
                                 << "Add One Email Address" << button << "";
    QTest::newRow("PushButton5") << "PushButton5"
                                 << "Frame1" << twips(3960, 1830, 3600, 405)
                                 << "Load Addresses From File" << button << "";
    QTest::newRow("PushButton3") << "PushButton3"
                                 << "Frame1" << twips(240, 2340, 3600, 405) << "Clear List"
                                 << button << "";
    QTest::newRow("PushButton7") << "PushButton7"
                                 << "Frame1" << twips(3960, 2340, 3600, 405)
                                 << "Load Sample/Example Emails" << button << "";
}

// Each row builds a fresh window, so one row cannot leave changes behind for the next.
void Form1Test::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(double, points);
    QFETCH(QString, toolTip);

    Form1 form;
    auto* control = form.findChild<QWidget*>(name);
    // A missing object name fails with that name, instead of crashing on a null pointer.
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->parentWidget()->objectName(), parent);
    if (qobject_cast<QLabel*>(control)) {
        // Labels may grow to the right so that their caption is never cut off.
        QCOMPARE(control->pos(), geometry.topLeft());
        QCOMPARE(control->height(), geometry.height());
        QVERIFY(control->width() >= geometry.width());
    } else {
        // Other controls must match position and size exactly, in whole pixels.
        QCOMPARE(control->geometry(), geometry);
    }
    QCOMPARE(captionOf(control), caption);
    QCOMPARE(control->toolTip(), toolTip);
    // The progress bar is skipped because its font is not part of the layout's Arial bold rule.
    if (!qobject_cast<ProgressBar*>(control)) {
        QCOMPARE(control->font().family(), QString("Arial"));
        QVERIFY(control->font().bold());
        // A caption that would not fit in the font the system gives gets a smaller size.
        auto* button = qobject_cast<QPushButton*>(control);
        QFont designed = control->font();
        designed.setPointSizeF(points);
        // A button may have a smaller size than its row only when the row's size would cut its
        // caption. Otherwise the size must equal the row's, for example 11.25 for PushButton7.
        if (button && !captionFits(*button, designed))
            QVERIFY(control->font().pointSizeF() < points);
        else
            QCOMPARE(control->font().pointSizeF(), points);
    }
}

void Form1Test::windowFrame()
{
    Form1 form;
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(form.size(), QSize(536, 569));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
    // Only the file list takes dropped files; the recipient list does not.
    QVERIFY(form.listView1()->acceptDrops());
    QVERIFY(!form.listView2()->acceptDrops());
}

void Form1Test::tabOrder()
{
    Form1 form;
    const QStringList expected = {"ListView1",   "Text2",       "Text3",        "ListView2",
                                  "PushButton6", "PushButton5", "PushButton3",  "PushButton4",
                                  "PushButton1", "PushButton2", "PushButton10", "PushButton11",
                                  "PushButton7"};
    QStringList order;
    QWidget* w = form.listView1();
    // Walks the focus chain from ListView1 and keeps only widgets that Tab can reach, so labels
    // and frames drop out.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != form.listView1() && order.size() < 40);
    QCOMPARE(order, expected);
}

void Form1Test::hoverRule_data()
{
    // Before and after are mousePointer values. After 99 a bitmap cursor is expected, and after 11
    // the wait cursor.
    QTest::addColumn<QString>("over");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // Buttons move the pointer to 99 and the background, the frame and the recipient list move it
    // to 0. Labels and text boxes leave it as it was, and 11 stays wherever the mouse goes.
    QTest::newRow("button shows the hand") << "PushButton2" << 0 << 99;
    QTest::newRow("button in the frame") << "PushButton7" << 0 << 99;
    QTest::newRow("window background") << "Form1" << 99 << 0;
    QTest::newRow("frame") << "Frame1" << 99 << 0;
    QTest::newRow("recipient list") << "ListView2" << 99 << 0;
    QTest::newRow("label keeps the pointer") << "Label2" << 99 << 99;
    QTest::newRow("text box keeps the pointer") << "Text3" << 99 << 99;
    QTest::newRow("busy stays on a button") << "PushButton4" << 11 << 11;
    QTest::newRow("busy stays on the frame") << "Frame1" << 11 << 11;
    QTest::newRow("busy stays on the recipients") << "ListView2" << 11 << 11;
}

void Form1Test::hoverRule()
{
    QFETCH(QString, over);
    QFETCH(int, before);
    QFETCH(int, after);

    // The shipped app folder is used so that Form_Load finds the hand cursor, which the 99 rows
    // expect as a bitmap.
    TestServices shipped(TestServices::ShippedAppFolder);
    Form1 form;
    Form_Load(form, shipped.services());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget* target = over == "Form1" ? &form : form.findChild<QWidget*>(over);
    // Mouse events over a list arrive at its viewport, not at the list itself.
    if (auto* list = qobject_cast<ListView*>(target))
        target = list->viewport();
    form.setMousePointer(before);
    // Where the pointer really moves (Windows), the window hears of it a moment later.
    QTest::mouseMove(target, QPoint(3, 3));
    // QTRY_COMPARE polls until the value matches or the wait times out, because the move may be
    // reported late.
    QTRY_COMPARE(form.mousePointer(), after);
    if (after == 99)
        QCOMPARE(form.cursor().shape(), Qt::BitmapCursor);
    if (after == 11)
        QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
}

// Without the shipped folder, Form_Load shows no box and the pointer value still becomes 99, but
// the cursor stays an arrow.
void Form1Test::hoverWithoutHandCursor()
{
    TestServices bare;
    Form1 form;
    Form_Load(form, bare.services());
    QVERIFY(bare.dialogs.shown().isEmpty());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseMove(form.pushButton(4), QPoint(5, 5));
    QTRY_COMPARE(form.mousePointer(), 99);
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
}

void Form1Test::skinColours_data()
{
    QTest::addColumn<bool>("withSkin");
    QTest::newRow("without x/o.cjs") << false;
    QTest::newRow("with x/o.cjs") << true;
}

// With the skin, window-coloured surfaces take the program palette's Button colour. Without it,
// they stay white and there is no style sheet.
void Form1Test::skinColours()
{
    QFETCH(bool, withSkin);
    TestServices t(withSkin ? TestServices::ShippedAppFolder : TestServices::EmptyAppFolder);
    Form1 form;
    ApplySkin(form);
    const QColor expected =
        withSkin ? QApplication::palette().color(QPalette::Button) : QColor(Qt::white);
    for (QWidget* w :
         std::initializer_list<QWidget*>{&form, form.frame1(), form.label2(), form.label3()})
        QCOMPARE(w->palette().color(QPalette::Window), expected);
    // Text boxes and lists keep their own colours.
    QCOMPARE(form.text2()->palette().color(QPalette::Base),
             QApplication::palette().color(QPalette::Base));
    QCOMPARE(form.styleSheet().isEmpty(), !withSkin);
    QCOMPARE(form.skinFramework1().isLoaded(), withSkin);
}

void Form1Test::applicationTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // A one-word name is kept whole, and for a longer name the last word is always dropped.
    QTest::newRow("one word is the whole title") << "Parcelwick"
                                                 << "Parcelwick";
    QTest::newRow("last word dropped") << "Parcel Wick"
                                       << "Parcel";
    // This name is 43 characters. Dropping "2026" leaves 38, which is within the 40-character
    // limit.
    QTest::newRow("44 characters") << "Parcelwick Deluxe Professional Edition 2026"
                                   << "Parcelwick Deluxe Professional Edition";
    // This name is 46 characters. Dropping "Ee" still leaves 43, so the cut moves back one more
    // word, to 32 characters.
    QTest::newRow("long name cut at a word") << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddddddd Ee"
                                             << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc";
}

void Form1Test::applicationTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    const QString result = ApplicationTitleFor(name);
    QCOMPARE(result, title);
    // These checks hold for every row, whatever the expected title is.
    QVERIFY(result.size() <= 40);
    QVERIFY(!result.endsWith(' '));
}

void Form1Test::progressBarShowsTextVerbatim()
{
    ProgressBar bar;
    // "%p" must be shown as typed and not replaced by a percentage, as QProgressBar's format would
    // otherwise do.
    bar.setBarText("Processing: 100%p a@b.c");
    QCOMPARE(bar.barText(), QString("Processing: 100%p a@b.c"));
    QCOMPARE(bar.text(), QString("Processing: 100%p a@b.c"));
    bar.setBarValue(66);
    QCOMPARE(bar.value(), 66);
    // A value of 101, outside the range, throws Failure and leaves the value at 66.
    QVERIFY_THROWS_EXCEPTION(Failure, bar.setBarValue(101));
    QCOMPARE(bar.value(), 66);
}

void Form1Test::longEntryKeptWholeShownCut()
{
    Form1 form;
    // A 20-million-character entry; grab below paints the list with it, so painting the whole text
    // would show up as a long delay.
    const QString huge(20'000'000, QChar('a'));
    form.listView2()->append(huge);
    form.listView2()->append("short");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.grab(); // paints the list, which must not take its time over the whole text

    // text(1) reads the first entry, since ListView counts entries from 1 while its items count
    // from 0.
    QCOMPARE(form.listView2()->text(1), huge);
    // The full entry is kept in the list, but the item shows only a cut piece of under 5000
    // characters.
    QVERIFY(form.listView2()->topLevelItem(0)->text(0).size() < 5000);
    QCOMPARE(form.listView2()->texts(), QStringList({huge, "short"}));
    // setText replaces both the stored entry and the text shown.
    form.listView2()->setText(1, "now short");
    QCOMPARE(form.listView2()->text(1), QString("now short"));
    QCOMPARE(form.listView2()->topLevelItem(0)->text(0), QString("now short"));
}

void Form1Test::captionsStayWholeInAWideFont_data()
{
    QTest::addColumn<bool>("withSkin");
    QTest::newRow("the system's style") << false;
    QTest::newRow("the skin") << true;
}

// Under a font much wider than the one the layout was drawn with, every caption is
// whole: a smaller size of that font, the same words.
void Form1Test::captionsStayWholeInAWideFont()
{
    // Each row runs with or without the skin, because the skin's style can change the room a
    // caption has.
    QFETCH(bool, withSkin);
    TestServices t(withSkin ? TestServices::ShippedAppFolder : TestServices::EmptyAppFolder);
    // The wide font stays in place until this object is destroyed at the end of the test.
    const WideFontForArial wide;
    if (!wide.installed())
        QSKIP("fonts-monoid-loose is not installed");
    Form1 form;
    ApplySkin(form);
    // The buttons checked here are those with numbers 1 to 7, 10 and 11.
    const QList<int> numbers = {1, 2, 3, 4, 5, 6, 7, 10, 11};
    if (QFontInfo(form.pushButton(7)->font()).family() != WideFontForArial::Family) {
        // This system has an Arial of its own (Windows): the wide font reaches the
        // buttons as a theme's or a style sheet's font would.
        for (int number : numbers) {
            // The constructor takes whole points, so 11.25 is set separately. The size and bold
            // match the layout's button font.
            QFont font(WideFontForArial::Family, 11);
            font.setPointSizeF(11.25);
            font.setBold(true);
            form.pushButton(number)->setFont(font);
        }
    }
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto* longest = form.pushButton(7);
    // Confirms the wide font really reached the buttons before anything is measured.
    QCOMPARE(QFontInfo(longest->font()).family(), WideFontForArial::Family);
    // At the size the layout was drawn with, the wide font would cut this caption.
    QFont designed = longest->font();
    designed.setPointSizeF(11.25);
    // Without this check the test could pass under a font that fits at full size, and would prove
    // nothing about shrinking.
    QVERIFY(!captionFits(*longest, designed));

    for (int number : numbers) {
        const QPushButton* button = form.pushButton(number);
        const QRect room = CaptionFit::captionRect(*button);
        const QFontMetrics metrics(button->font());
        // On failure, the message gives the button, its caption, the width at the size chosen and
        // the width of the room.
        QVERIFY2(captionFits(*button, button->font()),
                 qPrintable(QStringLiteral("%1: \"%2\" is %3 px wide in %4 pt, the room %5 px")
                                .arg(button->objectName(), button->text())
                                .arg(metrics.horizontalAdvance(button->text()))
                                .arg(button->font().pointSizeF())
                                .arg(room.width())));
        // Shrinking stops at CaptionFit::MinimumPoints.
        QVERIFY(button->font().pointSizeF() >= CaptionFit::MinimumPoints);
        QCOMPARE(QFontInfo(button->font()).family(), WideFontForArial::Family);
    }
    // The caption must fit through a smaller size, never through a shortened text.
    QCOMPARE(longest->text(), QStringLiteral("Load Sample/Example Emails"));
}

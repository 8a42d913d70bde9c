/*
 * Drives the real main form and its list with synthetic mouse, key and drag-and-drop events.
 * Afterwards it checks the list's texts, selection, scrolling and pointer. Window builds Form1,
 * wires it to test services through ConnectHandlers and fills the list. Its helpers turn 1-based
 * list positions into viewport points. The cursor row that the code reads comes from the test
 * desktop, not from the events, so tests about scrolling set that row separately.
 */
#include "filetree.h"
#include "form1.h"
#include "listview.h"
#include "testservices.h"
#include "tst_files.h"
#include "wiring.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {
// The real window with its real wiring; the cursor's screen row is set by each test.
struct Window
{
    // contents chooses what the services show as the application folder. dragPointer uses an empty
    // one so that the icon is missing.
    explicit Window(const QStringList& entries,
                    TestServices::AppFolderContents contents = TestServices::ShippedAppFolder)
        : test(contents)
    {
        ConnectHandlers(form, test.services());
        form.show();
        for (const QString& entry : entries)
            list.append(entry);
        // Row 330 lies between the scroll rows in dragScrollsNearScreenRows, where rows below 305
        // scroll up and rows above 364 scroll down. So ordinary drags do not scroll.
        test.desktop.cursor = QPoint(100, 330);
    }

    TestServices test;
    Form1 form;
    // list must come after form in declaration order, because it is bound to a widget that form
    // has already built.
    ListView& list = *form.listView1();
    QWidget* viewport() const { return list.viewport(); }

    QPoint at(int position) const
    {
        // Positions are 1-based, like the list's own text and selectedPosition. Position 1 is
        // top-level item 0.
        return list.visualItemRect(list.topLevelItem(position - 1)).center();
    }
    // Three pixels above the viewport's bottom, which is below every entry for the short lists
    // these tests use.
    QPoint belowEntries() const { return QPoint(10, viewport()->height() - 3); }
    // hitTest gives a 1-based position. After item 29 is scrolled to the top, it gives 30.
    int topRow() const { return list.hitTest(QPoint(10, 2)); }
    int lastFullyVisibleRow() const
    {
        // Starts at the top position and steps on while the next item, topLevelItem(row), ends
        // inside the viewport. With 30 on top, it first checks entry 31. It stops at the last
        // position whose entry is fully shown, or at count.
        int row = topRow();
        while (row < list.count() &&
               list.visualItemRect(list.topLevelItem(row)).bottom() < viewport()->height())
            ++row;
        return row;
    }

    void press(QPoint point) { QTest::mousePress(viewport(), Qt::LeftButton, {}, point); }
    void moveTo(QPoint point) { QTest::mouseMove(viewport(), point); }
    void release(QPoint point) { QTest::mouseRelease(viewport(), Qt::LeftButton, {}, point); }
    void click(int position)
    {
        press(at(position));
        release(at(position));
    }
    void drag(int from, const QList<int>& over)
    {
        press(at(from));
        for (const int position : over)
            moveTo(at(position));
        // With no moves, the release lands where the press began.
        release(at(over.isEmpty() ? from : over.last()));
    }
    void hover(QPoint point)
    {
        QMouseEvent move(QEvent::MouseMove, point, viewport()->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    }
    // Qt sends the moves and the drop only to a widget that accepted the drag's entry.
    bool dragOverAccepted(const QMimeData& data)
    {
        QDragEnterEvent enter(at(1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent over(at(2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &over);
        return enter.isAccepted() && over.isAccepted();
    }
    void drop(const QMimeData& data)
    {
        // The drop lands on the first entry, yet dropsOfFilesAndFolders shows the dropped paths
        // still go after the existing one.
        QDropEvent drop(at(1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &drop);
    }
};

const QStringList ABCD{"A", "B", "C", "D"};

QStringList numbered(int count)
{
    QStringList entries;
    for (int i = 1; i <= count; ++i)
        entries << QStringLiteral("entry %1").arg(i);
    return entries;
}
} // namespace

void GesturesTest::dragCarriesTheText_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("over");
    QTest::addColumn<QStringList>("expected");
    // Each move swaps the carried entry with the one under the pointer. A over B gives B A C D,
    // and then over C gives B C A D.
    QTest::newRow("A over B, then C") << 1 << QList<int>{2, 3} << QStringList{"B", "C", "A", "D"};
    QTest::newRow("A straight onto C") << 1 << QList<int>{3} << QStringList{"C", "B", "A", "D"};
    QTest::newRow("D up to the top") << 4 << QList<int>{3, 2, 1} << QStringList{"D", "A", "B", "C"};
    QTest::newRow("there and back") << 1 << QList<int>{2, 1} << ABCD;
    QTest::newRow("over itself") << 2 << QList<int>{2} << ABCD;
}

void GesturesTest::dragCarriesTheText()
{
    QFETCH(int, from);
    QFETCH(QList<int>, over);
    QFETCH(QStringList, expected);
    Window w(ABCD);
    const QString carried = w.list.text(from);
    w.drag(from, over);
    QCOMPARE(w.list.texts(), expected);
    QCOMPARE(w.list.text(w.list.selectedPosition()), carried);
}

void GesturesTest::dragOntoDuplicateDoesNothing()
{
    Window w({"A", "B", "A", "D"});
    // The cursor sits in the downward scroll zone, so the drag onto a duplicate is also tried
    // where a scroll could start.
    w.test.desktop.cursor = QPoint(100, 900);
    w.drag(1, {3});
    QCOMPARE(w.list.texts(), QStringList({"A", "B", "A", "D"}));
    // The selection stays on the first A, where the drag began.
    QCOMPARE(w.list.selectedPosition(), 1);
}

void GesturesTest::dragScrollsNearScreenRows_data()
{
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<bool>("upwards");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<int>("scrolled"); // -1 up, 0 none, 1 down
    QTest::newRow("row 304 shows the entry above") << 304 << true << false << -1;
    QTest::newRow("row 305 scrolls nothing") << 305 << true << false << 0;
    QTest::newRow("row 364 scrolls nothing") << 364 << false << false << 0;
    QTest::newRow("row 365 shows the entry below") << 365 << false << false << 1;
    QTest::newRow("row 365 onto a duplicate") << 365 << false << true << 0;
}

void GesturesTest::dragScrollsNearScreenRows()
{
    QFETCH(int, cursorRow);
    QFETCH(bool, upwards);
    QFETCH(bool, duplicate);
    QFETCH(int, scrolled);
    Window w(numbered(60));
    // topLevelItem(29) is entry 30, which becomes the top position.
    w.list.scrollToItem(w.list.topLevelItem(29), QAbstractItemView::PositionAtTop);
    const int top = w.topRow();
    QCOMPARE(top, 30);
    // An upward drag goes from the entry below the top one onto the top one. A downward drag goes
    // from the entry above the last fully visible one onto that entry.
    const int target = upwards ? top : w.lastFullyVisibleRow();
    const int from = upwards ? target + 1 : target - 1;
    if (duplicate)
        w.list.setText(target, w.list.text(from));
    const QStringList before = w.list.texts();
    w.test.desktop.cursor = QPoint(100, cursorRow);

    w.drag(from, {target});
    QCOMPARE(w.topRow() - top, scrolled);
    // The texts stay as they were exactly when the target was a duplicate. Otherwise the swap
    // changed them.
    QCOMPARE(w.list.texts() == before, duplicate);
}

void GesturesTest::pressOnEmptySpaceNeedsAnEarlierItemClick()
{
    Window w({"A", "B", "C"});
    // No item has been clicked yet, so a press on empty space carries nothing, and moving over
    // items leaves the order alone.
    w.press(w.belowEntries());
    w.moveTo(w.at(1));
    w.moveTo(w.at(2));
    w.release(w.at(2));
    QCOMPARE(w.list.texts(), QStringList({"A", "B", "C"}));

    w.click(1);
    // Item 1 was clicked, so a press on empty space now carries A, which swaps with B.
    w.press(w.belowEntries());
    w.moveTo(w.at(2));
    w.release(w.at(2));
    QCOMPARE(w.list.texts(), QStringList({"B", "A", "C"}));
}

void GesturesTest::removedDragItemCountsAsNone()
{
    Window w({"A", "B", "C"});
    w.click(2);
    QTest::keyClick(&w.list, Qt::Key_Delete);
    QCOMPARE(w.list.texts(), QStringList({"A", "C"}));
    // The clicked item B is gone, so a press on empty space has nothing to carry.
    w.press(w.belowEntries());
    w.moveTo(w.at(1));
    w.moveTo(w.at(2));
    w.release(w.at(2));
    QCOMPARE(w.list.texts(), QStringList({"A", "C"}));
}

void GesturesTest::dragPointer()
{
    {
        Window w(ABCD);
        w.press(w.at(1));
        // Pressing on an item switches the viewport to a bitmap pointer, and releasing restores
        // the arrow.
        QCOMPARE(w.viewport()->cursor().shape(), Qt::BitmapCursor);
        w.release(w.at(1));
        QCOMPARE(w.viewport()->cursor().shape(), Qt::ArrowCursor);
    }
    // Without its icon the list keeps its pointer, and the drag still works.
    Window w(ABCD, TestServices::EmptyAppFolder);
    w.drag(1, {2});
    QCOMPARE(w.list.texts(), QStringList({"B", "A", "C", "D"}));
    QCOMPARE(w.viewport()->cursor().shape(), Qt::ArrowCursor);
}

void GesturesTest::doubleClickRemovesSelected()
{
    Window w(ABCD);
    w.click(2);
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.at(2));
    QCOMPARE(w.list.texts(), QStringList({"A", "C", "D"}));

    Window empty({});
    QTest::mouseDClick(empty.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(empty.list.count(), 0);
}

void GesturesTest::deleteKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("expected");
    const QStringList removed{"A", "C", "D"};
    QTest::newRow("Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << removed;
    QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << removed;
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete)
                                 << Qt::KeyboardModifiers(Qt::ControlModifier) << removed;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << ABCD;
    QTest::newRow("letter") << int(Qt::Key_X) << Qt::KeyboardModifiers() << ABCD;
}

void GesturesTest::deleteKey()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, expected);
    Window w(ABCD);
    w.list.select(2);
    // Delete removes the selected entry whatever modifier is held. Backspace and a letter leave
    // the list alone.
    QTest::keyClick(&w.list, Qt::Key(key), modifiers);
    QCOMPARE(w.list.texts(), expected);

    Window empty({});
    QTest::keyClick(&empty.list, Qt::Key(key), modifiers);
    QCOMPARE(empty.list.count(), 0);
}

void GesturesTest::removalRefusedWhileBusy()
{
    Window w(ABCD);
    w.click(2);
    // The hourglass pointer marks the form as busy. Both removal gestures are then ignored, and no
    // message box appears.
    w.form.setMousePointer(Form1::Hourglass);
    QTest::keyClick(&w.list, Qt::Key_Delete);
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, w.at(2));
    QCOMPARE(w.list.texts(), ABCD);
    QVERIFY(w.test.dialogs.shown().isEmpty());
}

void GesturesTest::pointerUpkeep()
{
    Window w(ABCD);
    w.form.setMousePointer(Form1::Custom);
    w.hover(w.at(1));
    // Hovering resets a custom pointer to the default but leaves the busy hourglass in place.
    QCOMPARE(w.form.mousePointer(), int(Form1::Default));
    w.form.setMousePointer(Form1::Hourglass);
    w.hover(w.at(2));
    QCOMPARE(w.form.mousePointer(), int(Form1::Hourglass));
}

void GesturesTest::dropsOfFilesAndFolders()
{
    FileTree tree;
    tree.folder("folder");
    tree.file("b.txt");
    tree.file("a file.txt");
    Window w({tree.path("b.txt")});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tree.path("folder")), QUrl::fromLocalFile(tree.path("b.txt")),
                  QUrl::fromLocalFile(tree.path("a file.txt"))});
    QVERIFY(w.dragOverAccepted(data));
    w.drop(data);
    // Dropped paths are appended in URL order after the existing entry. The folder is added as its
    // own path, not as its files, and b.txt appears twice.
    QCOMPARE(w.list.texts(), QStringList({tree.path("b.txt"), tree.path("folder"),
                                          tree.path("b.txt"), tree.path("a file.txt")}));
}

void GesturesTest::dropsOfOtherDataAreRefused_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::newRow("text without files") << QList<QUrl>() << "/etc/hostname";
    QTest::newRow("web address") << QList<QUrl>{QUrl("https://example.org/file.txt")} << QString();
    QTest::newRow("a file and a web address")
        << QList<QUrl>{QUrl::fromLocalFile("/tmp/a.txt"), QUrl("https://example.org/b.txt")}
        << QString();
}

void GesturesTest::dropsOfOtherDataAreRefused()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    Window w({"A"});
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    // A URL that is not a local file, even next to a local one, makes the list refuse the drag and
    // ignore the drop. So does plain text without URLs.
    QVERIFY(!w.dragOverAccepted(data));
    w.drop(data);
    QCOMPARE(w.list.texts(), QStringList{"A"});
}

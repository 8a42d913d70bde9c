/*
 * A one-column QTreeWidget used as a plain list addressed by 1-based positions, each method
 * turning a position into a top-level item index by subtracting one. Entries longer than 2000
 * characters keep their whole text in the item's UserRole data and show a cut copy, and text() and
 * texts() give back the whole text. Mouse, key and drag events are passed on as signals so the
 * window's handlers drive clicks, drags and drops, and the dragOver handlers decide whether a drag
 * is accepted.
 */
#include "listview.h"

#include "layout.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabels({QString()});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without stretching, the width set through setColumnWidthTwips stays as set, and a longer
    // entry brings up the horizontal scroll bar.
    header()->setStretchLastSection(false);
    // Tracking lets mouseMoved fire while no button is held.
    viewport()->setMouseTracking(true);
}

void ListView::addColumn(const QString& header)
{
    // Replaces the single header label; the column count stays one.
    setHeaderLabels({header});
}

void ListView::setColumnWidthTwips(int twips)
{
    setColumnWidth(0, Layout::pixels(twips));
}

namespace {
// Drawing an entry costs time and memory in proportion to its length; an entry of
// megabytes would freeze the window. Longer texts are kept whole but shown cut.
constexpr qsizetype ShownCharacters = 2000;

void setEntryText(QTreeWidgetItem* item, const QString& text)
{
    if (text.size() <= ShownCharacters) {
        // Clearing UserRole matters when a long entry is replaced by a short one, since entryText
        // would otherwise still return the old whole text.
        item->setData(0, Qt::UserRole, QVariant());
        item->setText(0, text);
    } else {
        // Example: a 2500-character text shows its first 2000 characters plus an ellipsis, while
        // UserRole keeps all 2500 for text().
        item->setData(0, Qt::UserRole, text);
        item->setText(0, text.left(ShownCharacters) + QChar(0x2026));
    }
}

QString entryText(const QTreeWidgetItem* item)
{
    const QVariant whole = item->data(0, Qt::UserRole);
    return whole.isValid() ? whole.toString() : item->text(0);
}
} // namespace

void ListView::append(const QString& text)
{
    setEntryText(new QTreeWidgetItem(this), text);
}

void ListView::append(const QStringList& texts)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(texts.size());
    for (const QString& text : texts) {
        items << new QTreeWidgetItem();
        items.last()->setText(0, text);
    }
    addTopLevelItems(items);
}

int ListView::count() const
{
    return topLevelItemCount();
}

QString ListView::text(int position) const
{
    // Position 1 is index 0; position 0, or any position past count(), finds no item, so an empty
    // string comes back.
    const QTreeWidgetItem* item = topLevelItem(position - 1);
    return item ? entryText(item) : QString();
}

void ListView::setText(int position, const QString& text)
{
    if (QTreeWidgetItem* item = topLevelItem(position - 1))
        setEntryText(item, text);
}

void ListView::remove(int position)
{
    // Out of range, takeTopLevelItem gives null, and deleting null does nothing.
    delete takeTopLevelItem(position - 1);
}

QStringList ListView::texts() const
{
    QStringList all;
    all.reserve(count());
    for (int i = 1; i <= count(); ++i)
        all << text(i);
    return all;
}

int ListView::selectedPosition() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // With single selection the first selected item is the only one; with none selected the result
    // is 0.
    return selected.isEmpty() ? 0 : indexOfTopLevelItem(selected.first()) + 1;
}

void ListView::select(int position)
{
    if (QTreeWidgetItem* item = topLevelItem(position - 1))
        setCurrentItem(item);
}

void ListView::makeVisible(int position)
{
    if (QTreeWidgetItem* item = topLevelItem(position - 1))
        scrollToItem(item);
}

int ListView::hitTest(const QPoint& point) const
{
    QTreeWidgetItem* item = itemAt(point);
    return item ? indexOfTopLevelItem(item) + 1 : 0;
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    // Emitted before the base handler runs, so handlers see the selection as it was before this
    // press.
    emit mousePressed(event->button(), event->modifiers(), event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
    // Checked after the base handler has moved the selection to the pressed entry; a press on
    // empty space emits no entryClicked.
    if (const int position = hitTest(event->position().toPoint()))
        emit entryClicked(position);
}

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event->buttons(), event->modifiers(), event->position().toPoint());
    // With a button held the move belongs to the program's own drag gesture,
    // not to the view's drag-selection.
    if (event->buttons() == Qt::NoButton)
        QTreeWidget::mouseMoveEvent(event);
}

void ListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    emit mouseReleased(event->button(), event->modifiers(), event->position().toPoint());
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    emit entryDoubleClicked();
}

void ListView::keyPressEvent(QKeyEvent* event)
{
    emit keyPressed(event->key(), event->modifiers());
    QTreeWidget::keyPressEvent(event);
}

bool ListView::acceptsDrag(const QMimeData* data)
{
    bool accept = true;
    // Accepted unless a dragOver handler clears the flag, so with no handler connected every drag
    // is accepted.
    emit dragOver(data, &accept);
    return accept;
}

void ListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListView::dropEvent(QDropEvent* event)
{
    // Unlike enter and move, the drop is accepted without asking dragOver again.
    emit dropped(event->mimeData());
    event->acceptProposedAction();
}

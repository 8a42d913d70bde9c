/*
 * Handles the file list's mouse, key and drop events for the form. Entries are addressed by
 * 1-based position, and 0 means none. A click on an entry records it as the drag item through a
 * persistent index, so changes to the list leave it on the same entry or make it invalid. While
 * the button is held down, each mouse move swaps that entry with the one under the pointer. A drop
 * is accepted only when every URL in it resolves to a local path.
 */
#include "filelistgestures.h"

#include "appfolder.h"
#include "desktop.h"
#include "form1.h"
#include "listview.h"
#include "systemnames.h"
#include "windowicon.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

FileListGestures::FileListGestures(Form1& form, Desktop& desktop) : m_form(form), m_desktop(desktop)
{
}

ListView& FileListGestures::list() const
{
    return *m_form.listView1();
}

void FileListGestures::removeSelectedEntry()
{
    if (m_form.isBusy() || list().count() == 0)
        return;
    // A position of 0 means nothing is selected, and nothing is removed.
    if (const int selected = list().selectedPosition())
        list().remove(selected);
}

void FileListGestures::ListView1_DblClick()
{
    removeSelectedEntry();
}

void FileListGestures::ListView1_KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        removeSelectedEntry();
}

void FileListGestures::ListView1_MouseDown()
{
    m_listButtonDown = true;
}

void FileListGestures::ListView1_ItemClick()
{
    try {
        list().viewport()->setCursor(
            WindowIcon::loadIconCursor(AppFolder::file(QStringLiteral("drag.ico"))));
    } catch (...) {
        // Without its icon the drag still works; the list keeps its pointer.
    }
    // The view's own drag is turned off; entries are moved by the swaps in ListView1_MouseMove
    // instead.
    list().setDragEnabled(false);
    setDragItem(list().selectedPosition());
}

void FileListGestures::ListView1_MouseUp()
{
    m_listButtonDown = false;
    list().viewport()->setCursor(Qt::ArrowCursor);
}

int FileListGestures::dragItemPosition() const
{
    // Model row 0 is list position 1.
    return m_dragItem.isValid() ? m_dragItem.row() + 1 : 0;
}

void FileListGestures::setDragItem(int position)
{
    m_dragItem = position > 0 ? QPersistentModelIndex(list().model()->index(position - 1, 0))
                              : QPersistentModelIndex();
}

void FileListGestures::ListView1_MouseMove(QPoint point)
{
    if (!m_form.isBusy())
        m_form.setMousePointer(Form1::Default);
    if (!m_listButtonDown)
        return;
    const int target = list().hitTest(point);
    const int carried = dragItemPosition();
    if (target == 0 || carried == 0)
        return;
    const QString carriedText = list().text(carried);
    if (list().text(target) == carriedText)
        return;
    // The two texts trade places rather than shifting the rows between them. Carrying position 2
    // over position 5 swaps just those two, and the drag item then follows to 5.
    list().setText(carried, list().text(target));
    list().setText(target, carriedText);
    list().select(target);
    setDragItem(target);
    scrollAround(target);
}

void FileListGestures::scrollAround(int target)
{
    const int row = m_desktop.cursorPos().y();
    // The pointer's screen row decides the scroll, not its row in the list. A y under 305 reveals
    // the entry before target, and a y over 364 reveals the one after, when that entry exists.
    if (row < ScrollUpBelowRow && target > 1)
        list().makeVisible(target - 1);
    else if (row > ScrollDownAboveRow && target + 1 <= list().count())
        list().makeVisible(target + 1);
}

std::optional<QString> FileListGestures::droppedPath(const QUrl& url)
{
    return SystemNames::localPath(url);
}

std::optional<QStringList> FileListGestures::droppedPaths(const QMimeData& data)
{
    if (!data.hasUrls())
        return std::nullopt;
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        const std::optional<QString> path = droppedPath(url);
        if (!path)
            return std::nullopt;
        paths << *path;
    }
    // A drop with no URLs at all is refused too.
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

bool FileListGestures::ListView1_OLEDragOver(const QMimeData& data) const
{
    return droppedPaths(data).has_value();
}

void FileListGestures::ListView1_OLEDragDrop(const QMimeData& data)
{
    if (const std::optional<QStringList> paths = droppedPaths(data))
        appendDropped(list(), *paths);
}

void FileListGestures::appendDropped(ListView& list, const QStringList& paths)
{
    for (const QString& path : paths)
        list.append(path);
}

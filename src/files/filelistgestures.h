#pragma once

#include <optional>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>

class Desktop;
class Form1;
class ListView;
class QMimeData;
class QUrl;

// The file list's own gestures: removing the selected entry, dragging an entry to
// another place, pointer upkeep and drops of files and folders from the file manager.
// None of them shows a message; the removals do nothing while the window is busy.
class FileListGestures
{
public:
    // Screen rows above and below which a drag step scrolls the list by one entry.
    static constexpr int ScrollUpBelowRow = 305;
    static constexpr int ScrollDownAboveRow = 364;

    FileListGestures(Form1& form, Desktop& desktop);

    void ListView1_MouseDown();
    void ListView1_ItemClick();
    void ListView1_MouseMove(QPoint point);
    void ListView1_MouseUp();
    void ListView1_DblClick();
    void ListView1_KeyDown(int key);
    bool ListView1_OLEDragOver(const QMimeData& data) const;
    void ListView1_OLEDragDrop(const QMimeData& data);

    // The local paths of dropped data, or nothing when any part of it is not a local
    // file or folder.
    static std::optional<QStringList> droppedPaths(const QMimeData& data);
    // The path one dropped URL stands for, or nothing when it is not a local file or folder.
    static std::optional<QString> droppedPath(const QUrl& url);
    // Lists dropped paths: each one as it came, in the order given.
    static void appendDropped(ListView& list, const QStringList& paths);

private:
    ListView& list() const;
    void removeSelectedEntry();
    // DragItem's position, or 0 when it is none or its entry has left the list.
    int dragItemPosition() const;
    void setDragItem(int position);
    void scrollAround(int target);

    Form1& m_form;
    Desktop& m_desktop;
    bool m_listButtonDown = false;
    QPersistentModelIndex m_dragItem;
};

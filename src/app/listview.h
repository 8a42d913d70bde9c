#pragma once

#include <QTreeWidget>

class QMimeData;

// A one-column report list whose entries carry nothing but their text.
// Positions count from 1; 0 means "no entry".
class ListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ListView(QWidget* parent = nullptr);

    void addColumn(const QString& header);
    void setColumnWidthTwips(int twips);

    void append(const QString& text);
    // Appends many entries at once, in order: one change of the list instead of one each.
    void append(const QStringList& texts);
    int count() const;
    QString text(int position) const;
    void setText(int position, const QString& text);
    void remove(int position);
    QStringList texts() const;

    int selectedPosition() const;
    void select(int position);
    void makeVisible(int position);
    // The entry under a point of the list's viewport, or 0.
    int hitTest(const QPoint& point) const;

signals:
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point);
    // A press that landed on an entry, after mousePressed and before any move.
    void entryClicked(int position);
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint point);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint point);
    void entryDoubleClicked();
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // Set *accept to false to refuse the dragged data.
    void dragOver(const QMimeData* data, bool* accept);
    void dropped(const QMimeData* data);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDrag(const QMimeData* data);
};

/* Parcelwick's default skin: a Qt style sheet. */
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #e4e8ee);
    border: 1px solid #9aa7b8;
    border-radius: 4px;
    color: #1f2d3d;
    padding: 2px 8px;
}
QPushButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d6e4f5);
    border-color: #3a6fb0;
}
QPushButton:pressed {
    background: #c7d8ee;
}
QPushButton:focus {
    border-color: #3a6fb0;
}
QPushButton#PushButton2 {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a82c4, stop:1 #2f5f9c);
    border-color: #264d80;
    color: white;
}
QPushButton#PushButton2:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5a92d4, stop:1 #3a6fb0);
}
QTreeWidget, QLineEdit, QPlainTextEdit {
    background: white;
    border: 1px solid #9aa7b8;
    border-radius: 3px;
    selection-background-color: #3a6fb0;
    selection-color: white;
}
QTreeWidget:focus, QLineEdit:focus, QPlainTextEdit:focus {
    border-color: #3a6fb0;
}
QHeaderView::section {
    background: #eef1f5;
    border: none;
    border-bottom: 1px solid #c5ced9;
    padding: 2px 6px;
    color: #1f2d3d;
}
QGroupBox {
    border: 1px solid #b6c1cf;
    border-radius: 5px;
    margin-top: 8px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 10px;
    padding: 0 4px;
    color: #2b4f7e;
}
QProgressBar {
    border: 1px solid #9aa7b8;
    border-radius: 4px;
    background: white;
    text-align: center;
    color: #1f2d3d;
}
QProgressBar::chunk {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8fb8e8, stop:1 #5a92d4);
    border-radius: 3px;
}

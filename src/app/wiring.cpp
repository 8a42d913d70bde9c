/*
 * Connects the numbered buttons, the file list's gestures, the two text fields and the window's
 * close signals to their handlers. Every connection uses the form as its context, so it ends when
 * the form is destroyed. The lambdas hold form and services by reference, so the services must
 * outlive the form. Button and list handlers run inside Quietly.
 */
#include "wiring.h"

#include "filelistgestures.h"
#include "filelisthandlers.h"
#include "form1.h"
#include "listview.h"
#include "procedure.h"
#include "recipienthandlers.h"
#include "services.h"
#include "startup.h"
#include "zipandcompose.h"

#include <memory>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
using Handler = void (*)(Form1&, Services&);

// The handler pointer is copied into the lambda, while form and s are captured by reference.
void onClick(Form1& form, Services& s, int button, Handler handler)
{
    QObject::connect(form.pushButton(button), &QPushButton::clicked, &form,
                     [&form, &s, handler] { Quietly([&] { handler(form, s); }); });
}

// The file list's gestures share one state (the pressed button, the dragged entry),
// which lives as long as the connections.
void connectFileList(Form1& form, Services& s)
{
    ListView* list = form.listView1();
    // Each lambda holds its own copy of the shared pointer, so the gestures object is destroyed
    // only after every connection made here is gone.
    auto gestures = std::make_shared<FileListGestures>(form, *s.desktop);
    QObject::connect(list, &ListView::mousePressed, &form,
                     [gestures] { Quietly([&] { gestures->ListView1_MouseDown(); }); });
    QObject::connect(list, &ListView::entryClicked, &form,
                     [gestures] { Quietly([&] { gestures->ListView1_ItemClick(); }); });
    QObject::connect(list, &ListView::mouseMoved, &form,
                     [gestures](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint point) {
                         Quietly([&] { gestures->ListView1_MouseMove(point); });
                     });
    QObject::connect(list, &ListView::mouseReleased, &form,
                     [gestures] { Quietly([&] { gestures->ListView1_MouseUp(); }); });
    QObject::connect(list, &ListView::entryDoubleClicked, &form,
                     [gestures] { Quietly([&] { gestures->ListView1_DblClick(); }); });
    QObject::connect(list, &ListView::keyPressed, &form,
                     [gestures](int key) { Quietly([&] { gestures->ListView1_KeyDown(key); }); });
    QObject::connect(list, &ListView::dragOver, &form,
                     [gestures](const QMimeData* data, bool* accept) {
                         *accept = false;
                         Quietly([&] { *accept = gestures->ListView1_OLEDragOver(*data); });
                     });
    QObject::connect(list, &ListView::dropped, &form, [gestures](const QMimeData* data) {
        Quietly([&] { gestures->ListView1_OLEDragDrop(*data); });
    });
}
} // namespace

void ConnectHandlers(Form1& form, Services& s)
{
    onClick(form, s, 1, PushButton1_Click);
    onClick(form, s, 2, PushButton2_Click);
    onClick(form, s, 3, PushButton3_Click);
    onClick(form, s, 4, PushButton4_Click);
    onClick(form, s, 5, PushButton5_Click);
    onClick(form, s, 6, PushButton6_Click);
    onClick(form, s, 7, PushButton7_Click);
    onClick(form, s, 10, PushButton10_Click);
    onClick(form, s, 11, PushButton11_Click);
    connectFileList(form, s);

    // No Quietly here, because Text2_Change and Text3_Change wrap their own work in it.
    QObject::connect(form.text2(), &QLineEdit::textChanged, &form,
                     [&form, &s] { Text2_Change(form, s); });
    QObject::connect(form.text3(), &QPlainTextEdit::textChanged, &form,
                     [&form, &s] { Text3_Change(form, s); });
    QObject::connect(&form, &Form1::queryUnload, &form, [&form, &s](bool* cancel) {
        Quietly([&] { Form_QueryUnload(form, s, *cancel); });
    });
    QObject::connect(&form, &Form1::unloaded, &form, [&s] { Quietly([&] { Form_Unload(s); }); });
}

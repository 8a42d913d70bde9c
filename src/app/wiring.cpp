#include "wiring.h"

#include "filelisthandlers.h"
#include "form1.h"
#include "procedure.h"
#include "recipienthandlers.h"
#include "startup.h"
#include "zipandcompose.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
using Handler = void (*)(Form1&, Services&);

void onClick(Form1& form, Services& s, int button, Handler handler)
{
    QObject::connect(form.pushButton(button), &QPushButton::clicked, &form,
                     [&form, &s, handler] { Quietly([&] { handler(form, s); }); });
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

    QObject::connect(form.text2(), &QLineEdit::textChanged, &form,
                     [&form, &s] { Text2_Change(form, s); });
    QObject::connect(form.text3(), &QPlainTextEdit::textChanged, &form,
                     [&form, &s] { Text3_Change(form, s); });
    QObject::connect(&form, &Form1::queryUnload, &form,
                     [&form, &s] { Quietly([&] { Form_QueryUnload(form, s); }); });
    QObject::connect(&form, &Form1::unloaded, &form, [&s] { Quietly([&] { Form_Unload(s); }); });
}

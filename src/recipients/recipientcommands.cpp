#include "dialogs.h"
#include "form1.h"
#include "listview.h"
#include "procedure.h"
#include "product.h"
#include "recipienthandlers.h"
#include "services.h"

void PushButton6_Click(Form1& form, Services& services)
{
    Procedure p(*services.dialogs,
                QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton6_Click "));
    const auto answer = p.value<QString>(100, [&] {
        return services.dialogs->inputBox(QStringLiteral("Enter email addresses to add: "));
    });
    if (p.test(102, [&] { return answer.isEmpty(); }))
        return;
    // Taken as typed: several addresses on one line stay one entry.
    p.run(104, [&] { form.listView2()->append(answer); });
}

void PushButton3_Click(Form1& form, Services& services)
{
    Procedure p(*services.dialogs,
                QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton3_Click "));
    // Unlike the file list, this list empties even while the window is busy.
    p.run(100, [&] { form.listView2()->clear(); });
}

void PushButton7_Click(Form1& form, Services& services)
{
    Procedure p(*services.dialogs,
                QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton7_Click "));
    p.run(100, [&] { form.listView2()->append(Product::SupportAddress); });
    p.run(102, [&] { form.listView2()->append(Product::SalesAddress); });
}

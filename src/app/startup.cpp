/*
 * Event handlers of the main window. Form_Load skins and titles the window, loads the hand cursor,
 * records sample files while no snapshot is saved, sets up both lists, and refills the recipient
 * list, subject and body from the settings. Form_QueryUnload writes the recipient list back, and
 * the two change handlers save subject and body as they are typed, so each field survives between
 * runs. Each step runs through a Procedure under its own number.
 */
#include "startup.h"

#include "appfolder.h"
#include "currentrun.h"
#include "fileroutines.h"
#include "form1.h"
#include "listview.h"
#include "outlookcheck.h"
#include "procedure.h"
#include "product.h"
#include "programlifetime.h"
#include "samplefiles.h"
#include "services.h"
#include "settings.h"
#include "skin.h"
#include "windowicon.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

void Form_Load(Form1& form, Services& s)
{
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.Form_Load "));
    p.run(100, [&] { ApplySkin(form); });
    p.run(104, [&] {
        form.setWindowTitle(Product::Name);
        form.setWindowIcon(WindowIcon::application());
        SetApplicationTitle(*s.dialogs);
    });
    const QString handCursor = AppFolder::file(QStringLiteral("HAND-M.CUR"));
    if (p.test(106, [&] { return Main::FileIsPresent(handCursor); }))
        p.run(108, [&] { form.setMouseIcon(WindowIcon::loadCursor(handCursor)); });

    // Sample files are recorded only while the Snapshot setting is empty.
    if (p.test(110, [&] { return s.settings->read(Settings::Snapshot, QString()).isEmpty(); }))
        p.run(110, [&] { RecordSampleFiles(s); });
    if (p.test(126, [&] { return s.settings->read(Settings::Snapshot, QString()).isEmpty(); }))
        p.run(126, [&] { RecordSampleFiles(s); });

    p.run(128, [&] { form.listView1()->addColumn(QStringLiteral("File(s)")); });
    p.run(130, [&] { form.listView1()->setColumnWidthTwips(7000); });
    p.run(132, [&] { form.listView2()->addColumn(QStringLiteral("Email(s)")); });
    p.run(134, [&] { form.listView2()->setColumnWidthTwips(6500); });

    const QString emails =
        p.value<QString>(136, [&] { return s.settings->read(Settings::Emails); });
    if (p.test(138, [&] { return !emails.isEmpty(); })) {
        const QStringList pieces =
            p.value<QStringList>(140, [&] { return emails.split(Settings::RecipientSeparator); });
        const qsizetype last = p.value<qsizetype>(
            142, [&] { return pieces.size() - 1; }, -1);
        // Empty pieces are skipped: Form_QueryUnload puts a separator after every recipient, so
        // the two recipients a and b split into a, b and an empty third piece.
        for (qsizetype i = 0; i <= last; ++i) {
            if (p.test(144, [&] { return !pieces.at(i).isEmpty(); }))
                p.run(146, [&] { form.listView2()->append(pieces.at(i)); });
        }
    }

    p.run(150, [&] { form.text2()->setText(s.settings->read(Settings::Subject)); });
    p.run(152, [&] { form.text3()->setPlainText(s.settings->read(Settings::Body)); });
    p.run(152, [&] { CheckOutlookInstance(s); });
}

void Form_QueryUnload(Form1& form, Services& s, bool& cancel)
{
    // A cancelled close returns here, before anything is saved.
    if (!CurrentRun::mayClose(*s.dialogs)) {
        cancel = true;
        return;
    }
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.Form_QueryUnload "));
    QString emails;
    // Rows are read by index from 1 to count, and each text is followed by the separator, the last
    // one too.
    const int count = p.value<int>(102, [&] { return form.listView2()->count(); });
    for (int i = 1; i <= count; ++i)
        p.run(104, [&] { emails += form.listView2()->text(i) + Settings::RecipientSeparator; });
    p.run(108, [&] { s.settings->write(Settings::Emails, emails); });
}

void Form_Unload(Services& s)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    s.lifetime->endProgram();
}

void Text2_Change(Form1& form, Services& s)
{
    // Each change writes the whole subject to the settings, not just the edit.
    Quietly([&] { s.settings->write(Settings::Subject, form.text2()->text()); });
}

void Text3_Change(Form1& form, Services& s)
{
    Quietly([&] { s.settings->write(Settings::Body, form.text3()->toPlainText()); });
}

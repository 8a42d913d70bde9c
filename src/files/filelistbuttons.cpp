/*
 * Handlers for the "Add File(s)" and "Clear List" buttons. Add File(s) prepares the shared open
 * dialog, shows it, and appends the chosen path or paths to the file list, with each step run
 * through a Procedure under its statement number. Clear List empties the list unless the window is
 * busy.
 */
#include "commondialog.h"
#include "dialogs.h"
#include "filelisthandlers.h"
#include "fileroutines.h"
#include "form1.h"
#include "listview.h"
#include "procedure.h"
#include "services.h"

namespace {
const QString TooManyFiles = QStringLiteral(
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
} // namespace

void PushButton4_Click(Form1& form, Services& s)
{
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton4_Click "));
    CommonDialog& dialog = *s.commonDialog1;
    ListView& list = *form.listView1();
    p.run(104, [&] { dialog.FileName.clear(); });
    p.run(106, [&] {
        dialog.Flags = CommonDialog::ReadOnly | CommonDialog::AllowMultiSelect |
                       CommonDialog::Explorer | CommonDialog::LongNames;
    });
    p.run(108, [&] {
        dialog.DialogTitle =
            QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
    });
    p.run(110, [&] { dialog.Filter = QStringLiteral("All Files (*.*)|*.*"); });
    bool tooMany = false;
    p.run(112, [&] {
        // A multi-selection whose names overflow the dialog's buffer raises DialogBufferTooSmall,
        // which becomes the advice to use Add All instead; every other failure is thrown on.
        try {
            dialog.ShowOpen();
        } catch (const Failure& failure) {
            if (failure.number() != Failure::DialogBufferTooSmall)
                throw;
            tooMany = true;
        }
    });
    if (tooMany) {
        s.dialogs->plainMessage(TooManyFiles);
        return;
    }
    if (p.test(114, [&] { return dialog.FileName.isEmpty(); }))
        return;

    // The dialog returns NUL-separated parts; a single part is already a full path and is listed
    // as it stands.
    const QStringList parts =
        p.value<QStringList>(116, [&] { return dialog.FileName.split(QChar(u'\0')); });
    if (p.test(118, [&] { return parts.size() == 1; })) {
        const QString path = p.value<QString>(120, [&] { return parts.first(); });
        p.run(122, [&] { list.append(path); });
        return;
    }
    // Two or more files: the folder, then one bare name per file.
    for (qsizetype i = 1; i < parts.size(); ++i) { // 126 to 134
        QString path;
        // Example: parts "/docs", "a.txt", "b.txt" give "/docs/a.txt" and then "/docs/b.txt", each
        // normalized before it is listed.
        p.run(136, [&] { path = parts.first() + Main::separator() + parts.at(i); });
        p.run(138, [&] { path = Main::NormalizeBackslashes(path); });
        p.run(140, [&] { list.append(path); });
    }
}

void PushButton10_Click(Form1& form, Services& s)
{
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton10_Click "));
    if (p.test(100, [&] { return form.isBusy(); }))
        return;
    p.run(100, [&] { form.listView1()->clear(); });
}

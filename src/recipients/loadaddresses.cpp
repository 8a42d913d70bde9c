/*
 * Handles the button that loads recipient addresses from files. It clears and sets up the shared
 * open dialog for several text files, splits the returned name at NUL characters, and passes each
 * full path to LoadListFile, which fills the recipient list. An hourglass pointer is shown during
 * loading. Each step runs through the Procedure under its own number, so a failing step is
 * reported with that number and the handler goes on to the next step.
 */
#include "commondialog.h"
#include "fileroutines.h"
#include "form1.h"
#include "listfileloader.h"
#include "listview.h"
#include "procedure.h"
#include "recipienthandlers.h"
#include "services.h"

void PushButton5_Click(Form1& form, Services& services)
{
    // The location text goes into every error box this Procedure shows, ahead of the step's
    // number.
    Procedure p(*services.dialogs,
                QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton5_Click "));
    CommonDialog& dialog = *services.commonDialog1;
    ListView& recipients = *form.listView2();
    Dialogs& dialogs = *services.dialogs;

    // Clearing first is what lets an empty name below mean the user cancelled, rather than the
    // name left over from an earlier choice.
    p.run(100, [&] { dialog.FileName.clear(); });
    p.run(102, [&] {
        dialog.Flags = CommonDialog::LongNames | CommonDialog::Explorer |
                       CommonDialog::AllowMultiSelect | CommonDialog::ReadOnly;
    });
    p.run(104, [&] {
        dialog.DialogTitle =
            QStringLiteral("Load List(s) - Hold Ctrl to select multiple list files");
    });
    p.run(106,
          [&] { dialog.Filter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|"); });
    p.run(108, [&] { dialog.ShowOpen(); });
    // Returning here comes before the hourglass is set, so nothing needs restoring on cancel.
    if (p.test(110, [&] { return dialog.FileName.isEmpty(); }))
        return;
    // One chosen file gives its full path; several give their folder, then their names.
    const auto parts =
        p.value<QStringList>(112, [&] { return dialog.FileName.split(QChar(u'\0')); });
    p.run(114, [&] { form.setMousePointer(Form1::Hourglass); });
    // Split gives at least one part, so upper is never negative. One file such as "C:\lists\a.txt"
    // gives upper 0. A folder followed by two names gives upper 2, and the loop below runs for i =
    // 1 and 2.
    const qsizetype upper = parts.size() - 1;
    if (p.test(116, [&] { return upper == 0; })) {
        const auto path = p.value<QString>(118, [&] { return parts.at(0); });
        p.run(120, [&] { LoadListFile(recipients, path, dialogs); });
    } else if (p.test(122, [&] { return upper > 0; })) {
        const auto first = p.value<qsizetype>(124, [&] { return qsizetype(1); });
        const auto last = p.value<qsizetype>(126, [&] { return upper; });
        for (qsizetype i = first; i <= last; ++i) {
            // For example, folder "C:\lists" and name "a.txt" join to "C:\lists" + separator +
            // "a.txt".
            const auto joined = p.value<QString>(
                130, [&] { return parts.at(0) + Main::separator() + parts.at(i); });
            // A root folder already ends in a separator; the doubled one goes here.
            const auto path =
                p.value<QString>(132, [&] { return Main::NormalizeBackslashes(joined); });
            p.run(134, [&] { LoadListFile(recipients, path, dialogs); });
        }
    }
    // A load that fails is reported and skipped, so this step is still reached and the pointer
    // comes back after any file errors.
    p.run(138, [&] { form.setMousePointer(Form1::Default); });
}

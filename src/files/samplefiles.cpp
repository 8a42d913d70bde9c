/*
 * Handles the "Load Sample/Example Files" button. The full paths of the files in the application's
 * Samples folder are joined with "|", scrambled and stored under the Snapshot setting. Adding
 * reads that record back, lists each recorded file that is present and not yet listed, and then
 * offers to open the folder.
 */
#include "samplefiles.h"

#include "appfolder.h"
#include "desktop.h"
#include "dialogs.h"
#include "filelisthandlers.h"
#include "fileroutines.h"
#include "folderfiles.h"
#include "form1.h"
#include "listview.h"
#include "procedure.h"
#include "scramble.h"
#include "services.h"
#include "settings.h"

#include <algorithm>

namespace {
const QString ScramblingKey = QStringLiteral("fernmoss");
const QChar RecordSeparator = QLatin1Char('|');
// What the classic store gave for an absent value read with the Boolean false as default.
const QString AbsentRecord = QStringLiteral("False");
const QString OpenFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

QString sampleFolder()
{
    return AppFolder::file(QStringLiteral("Samples"));
}
} // namespace

void RecordSampleFiles(Services& s)
{
    const QString prefix = sampleFolder() + Main::separator();
    QStringList paths;
    for (const QString& name : ListFolderFiles(sampleFolder(), QStringLiteral("*.*")))
        paths << prefix + name;
    s.settings->write(Settings::Snapshot, ScrambleText(paths.join(RecordSeparator), ScramblingKey));
}

bool ListHasItem(const ListView& list, const QString& text)
{
    // List positions start at 1.
    for (int i = 1; i <= list.count(); ++i) {
        if (list.text(i) == text)
            return true;
    }
    return false;
}

QStringList RecordedSampleFiles(Services& s)
{
    const QString record =
        UnscrambleText(s.settings->read(Settings::Snapshot, AbsentRecord), ScramblingKey);
    // An empty record gives no paths; splitting an empty string would give one empty path instead.
    return record.isEmpty() ? QStringList() : record.split(RecordSeparator);
}

void AddSampleFiles(ListView& list, Services& s)
{
    QStringList parts = RecordedSampleFiles(s);
    // None of the recorded files is left (the application folder has moved, or
    // nothing was recorded): the samples that are here now take their place.
    if (std::none_of(parts.cbegin(), parts.cend(), Main::FileIsPresent)) {
        RecordSampleFiles(s);
        parts = RecordedSampleFiles(s);
    }
    for (const QString& path : std::as_const(parts)) {
        // Paths already in the list are skipped, so pressing the button twice adds nothing new.
        if (!Main::FileIsPresent(path) || ListHasItem(list, path))
            continue;
        list.append(path);
    }
    // The question is asked even when nothing new was added.
    if (s.dialogs->askYesNo(OpenFolderQuestion))
        s.desktop->open(sampleFolder() + Main::separator());
}

void PushButton11_Click(Form1& form, Services& s)
{
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton11_Click "));
    p.run(100, [&] { AddSampleFiles(*form.listView1(), s); });
}

#include "addfolder.h"

#include "dialogs.h"
#include "fileattributes.h"
#include "filelisthandlers.h"
#include "fileroutines.h"
#include "folderbrowser.h"
#include "folderfiles.h"
#include "folderwalk.h"
#include "form1.h"
#include "leftoutnames.h"
#include "listview.h"
#include "procedure.h"
#include "services.h"
#include "settings.h"

#include <QStringBuilder>

namespace {
const QString ExtensionPrompt =
    QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, "
                   "doc for all doc files, etc.)");
const QString FolderPrompt = QStringLiteral("Please select folder:");
// Whether a name that ListFolderFiles has just given may be added. The listing found
// it to be an openable file, and no event runs before it is added, so that answer
// stands. Files that are exactly hidden + archive (ordinary hidden files) are left
// out; only a hidden name can have that value, so only such files are read again.
bool isAddable(const QString& path)
{
    constexpr int HiddenArchive = FileAttributes::Hidden | FileAttributes::Archive;
    if (!FileAttributes::isHidden(path))
        return true;
    return FileIsOpenable(path) && FileAttributes::of(path) != HiddenArchive;
}
} // namespace

QString ExtensionPattern(const QString& answer)
{
    QString extension = answer.trimmed();
    if (extension.startsWith(QLatin1String("*.")))
        extension.remove(0, 2);
    else if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return QStringLiteral("*.") + extension;
}

void AddFolderFiles(Procedure& p, ListView& list, const QString& folder, const QString& pattern,
                    LeftOutNames& leftOut)
{
    const QString separator = Main::separator();
    const QStringList names =
        p.value<QStringList>(122, [&] { return ListFolderFiles(folder, pattern, &leftOut); });
    // The folder's files join the list together, one change of the list per folder.
    QStringList added;
    for (const QString& name : names) {
        if (p.test(126, [&] { return name.startsWith(QLatin1Char('~')); }))
            continue;
        const QString path =
            p.value<QString>(128, [&] { return QString(folder % separator % name); });
        p.run(132, [&] {
            if (isAddable(path))
                added << Main::NormalizeBackslashes(path);
        });
    }
    p.run(132, [&] { list.append(added); });
}

void PushButton1_Click(Form1& form, Services& s)
{
    Procedure p(*s.dialogs, QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton1_Click "));
    QString extension;
    p.run(100, [&] {
        extension = s.dialogs->inputBox(ExtensionPrompt, s.settings->read(Settings::Extension));
        if (!extension.isEmpty())
            s.settings->write(Settings::Extension, extension);
    });
    if (p.test(102, [&] { return extension.isEmpty(); }))
        return;

    QString chosen;
    p.run(104, [&] {
        chosen =
            s.folderBrowser->browseForFolder(FolderPrompt, s.settings->read(Settings::LastFolder));
    });
    if (p.test(106, [&] { return chosen.isEmpty(); }))
        return;
    QString lastFolder;
    p.run(333, [&] { lastFolder = chosen; });
    p.run(334, [&] { s.settings->write(Settings::LastFolder, lastFolder); });

    p.run(112, [&] { form.setMousePointer(Form1::Hourglass); });
    QStringList folders;
    p.run(114, [&] { folders << chosen + Main::separator(); });
    LeftOutNames leftOut;
    p.run(116, [&] { GetSubDirectories2016(folders, true, *s.dialogs, &leftOut); });
    const QString pattern = ExtensionPattern(extension);
    for (QString folder : std::as_const(folders)) { // 118
        p.run(120, [&] { folder.chop(1); });
        AddFolderFiles(p, *form.listView1(), folder, pattern, leftOut);
    }
    p.run(136, [&] { form.setMousePointer(Form1::Default); });
    if (const QString message = leftOut.message(); !message.isEmpty())
        p.run(136, [&] { s.dialogs->plainMessage(message); });
}

#include "mirrorentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <windows.h>

namespace MirrorEntry {

// QFile::link makes a shortcut (.lnk) on Windows, which the archiver would pack as a
// file of its own. A file gets a hard link where the mirror is on its volume, else a
// copy; a folder link a symbolic link, which Windows allows without rights only in
// developer mode.
bool make(const QFileInfo& original, const QString& place)
{
    const std::wstring target =
        QDir::toNativeSeparators(original.absoluteFilePath()).toStdWString();
    const std::wstring link = QDir::toNativeSeparators(place).toStdWString();
    if (original.isDir())
        return CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                   SYMBOLIC_LINK_FLAG_DIRECTORY |
                                       SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
    return CreateHardLinkW(link.c_str(), target.c_str(), nullptr) != 0 ||
           QFile::copy(original.absoluteFilePath(), place);
}

} // namespace MirrorEntry

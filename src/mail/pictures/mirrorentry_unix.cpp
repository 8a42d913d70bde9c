#include "mirrorentry.h"

#include <QFile>
#include <QFileInfo>

namespace MirrorEntry {

// A symbolic link, which the archiver follows; folder links too.
bool make(const QFileInfo& original, const QString& place)
{
    return QFile::link(original.absoluteFilePath(), place);
}

} // namespace MirrorEntry

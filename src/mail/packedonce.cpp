#include "packedonce.h"

#include "fileroutines.h"

#include <QFileInfo>
#include <QSet>

PackedOnce PackedOnce::of(const QStringList& listed)
{
    PackedOnce packed;
    QSet<QString> seen;
    for (const QString& path : listed) {
        if (Main::FileIsPresent(path)) {
            // A name the toolkit cannot pass to the system has no canonical path; the
            // same text still names the same file.
            QString same = QFileInfo(path).canonicalFilePath();
            if (same.isEmpty())
                same = path;
            if (seen.contains(same)) {
                ++packed.leftOut;
                continue;
            }
            seen.insert(same);
        }
        packed.files << path;
    }
    return packed;
}

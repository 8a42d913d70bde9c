#include "longpath_win.h"

#include <QDir>
#include <QFileInfo>

namespace LongPath {

std::wstring native(const QString& path)
{
    QString full = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // 248 leaves room for a file name inside a folder the call creates.
    if (full.size() >= 248 && !full.startsWith(QLatin1String("\\\\?\\"))) {
        if (full.startsWith(QLatin1String("\\\\")))
            full = QStringLiteral("\\\\?\\UNC\\") + full.mid(2);
        else
            full = QStringLiteral("\\\\?\\") + full;
    }
    return full.toStdWString();
}

} // namespace LongPath

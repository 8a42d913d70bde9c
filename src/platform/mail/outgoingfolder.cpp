#include "outgoingfolder.h"

#include "failure.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace OutgoingFolder {

QString root()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/outgoing");
}

QString stage(const QString& file, const QString& name)
{
    const QString base = root();
    if (!QDir().mkpath(base))
        throw Failure(QStringLiteral("Cannot create the folder %1").arg(base));
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    for (int n = 1; n < 10000; ++n) {
        const QString folder = QStringLiteral("%1/%2-%3").arg(base, stamp).arg(n);
        // mkdir fails on an existing folder: each message gets one of its own.
        if (!QDir(base).mkdir(folder))
            continue;
        const QString copy = folder + QLatin1Char('/') + name;
        if (!QFile::copy(file, copy))
            throw Failure(QStringLiteral("Cannot copy the attachment to %1").arg(folder));
        return copy;
    }
    throw Failure(QStringLiteral("Cannot create a folder in %1").arg(base));
}

void removeOlderThan(std::chrono::days age)
{
    const QDateTime limit = QDateTime::currentDateTime().addDays(-age.count());
    const QFileInfoList folders =
        QDir(root()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        if (folder.lastModified() < limit)
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

} // namespace OutgoingFolder

#include "runfolder.h"

#include "appfolder.h"
#include "failure.h"
#include "newfolder.h"
#include "privatefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
constexpr int Attempts = 1000;

// Makes a new folder in place and takes its lock; "" and the system's reason when no
// folder can be made there.
QString makeHeldFolder(const QString& place, OwnerLock* lock, QString* reason)
{
    static int runsInThisProcess = 0;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const QString folder = place + QDir::separator() + RunFolder::NamePrefix +
                               QStringLiteral("%1-%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(++runsInThisProcess);
        // A folder of that name is left from an ended process with the same id; and a
        // start that clears ended runs may take a new folder before its lock is taken.
        if (!NewFolder::make(folder, reason)) {
            if (reason->isEmpty())
                continue;
            return QString();
        }
        *lock = OwnerLock::take(folder);
        if (lock->isHeld())
            return folder;
    }
    *reason = QStringLiteral("no free folder name");
    return QString();
}
} // namespace

RunFolder::RunFolder()
{
    QStringList reasons;
    for (const QString& place : places()) {
        QString reason;
        if (const int error = PrivateFiles::makeFolder(place); error != 0)
            reason = PrivateFiles::reason(error);
        else
            m_path = makeHeldFolder(place, &m_lock, &reason);
        if (!m_path.isEmpty())
            return;
        reasons << QStringLiteral("%1 (%2)").arg(place, reason);
    }
    throw Failure(QStringLiteral("No folder for the archive could be made in %1")
                      .arg(reasons.join(QStringLiteral(" or "))));
}

RunFolder::~RunFolder()
{
    QDir(m_path).removeRecursively();
}

QString RunFolder::filePath(const QString& name) const
{
    return m_path + QDir::separator() + name;
}

QStringList RunFolder::places()
{
    const QString cache =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    if (AppFolder::isInstalledCopy())
        return {cache};
    return {AppFolder::path(), cache};
}

void RunFolder::removeAbandoned()
{
    for (const QString& place : places()) {
        const QStringList folders = QDir(place).entryList(
            {NamePrefix + QLatin1Char('*')},
            QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
        for (const QString& name : folders) {
            const QString folder = place + QDir::separator() + name;
            // Held while it is removed, so no process can take it meanwhile.
            const OwnerLock lock = OwnerLock::take(folder);
            if (lock.isHeld())
                QDir(folder).removeRecursively();
        }
    }
}

#include "archiver.h"

#include "appfolder.h"
#include "runandwait.h"

#include <QDir>
#include <QFileInfo>

namespace Archiver {
namespace {
#ifdef Q_OS_WIN
const QString ProgramName = QStringLiteral("zip.exe");
#else
const QString ProgramName = QStringLiteral("zip");
#endif

QString cannotMake(const QString& reason)
{
    return QStringLiteral("%1 could not be made: %2").arg(ArchiveName, reason);
}
} // namespace

QString program()
{
    return AppFolder::file(ProgramName);
}

std::optional<QString> failureMessage(const ProgramRun& run, const QString& program,
                                      const QString& archivePath)
{
    if (!run.started) {
        if (!QFileInfo::exists(program))
            return cannotMake(QStringLiteral("the archiver %1 is missing beside the program.")
                                  .arg(QDir::toNativeSeparators(program)));
        return cannotMake(QStringLiteral("the archiver %1 could not be started.")
                              .arg(QDir::toNativeSeparators(program)));
    }
    if (run.crashed)
        return cannotMake(QStringLiteral("the archiver stopped unexpectedly."));
    if (run.result != 0) {
        if (!run.lastErrorLine.isEmpty())
            return cannotMake(run.lastErrorLine);
        return cannotMake(QStringLiteral("the archiver ended with code %1.").arg(run.result));
    }
    if (!QFileInfo(archivePath).isFile())
        return cannotMake(QStringLiteral("the archiver left no archive at %1.")
                              .arg(QDir::toNativeSeparators(archivePath)));
    return std::nullopt;
}

} // namespace Archiver

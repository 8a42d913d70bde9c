/*
 * Supplies the bundled zip's path and arguments, the NUL-separated file names it reads from
 * standard input, and a single message for why a run made no archive. The caller runs the program
 * between these steps and gathers the archives it left.
 */
#include "archiver.h"

#include "appfolder.h"
#include "archiveparts.h"
#include "runandwait.h"
#include "systemnames.h"

#include <QDir>
#include <QFile>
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

QStringList arguments(const QString& archivePath, qint64 maxArchiveBytes)
{
    QStringList list;
    if (maxArchiveBytes > 0)
        list << QStringLiteral("--max-size=%1").arg(maxArchiveBytes);
    return list << QStringLiteral("--files0-from=-") << archivePath;
}

QByteArray fileList(const QStringList& files)
{
    QByteArray list;
    for (const QString& file : files)
        list += SystemNames::encode(file) + '\0';
    return list;
}

std::optional<QString> failureMessage(const ProgramRun& run, const QString& program,
                                      const QString& archivePath, const ArchiveParts& made)
{
    // Causes are checked in order: not started, crashed, non-zero exit, no archive; a missing
    // program is named before any start error.
    if (!run.started) {
        if (!QFileInfo::exists(program))
            return cannotMake(QStringLiteral("the archiver %1 is missing beside the program.")
                                  .arg(QDir::toNativeSeparators(program)));
        const QString reason = run.startError.isEmpty() ? QString() : ": " + run.startError;
        return cannotMake(QStringLiteral("the archiver %1 could not be started%2.")
                              .arg(QDir::toNativeSeparators(program), reason));
    }
    if (run.crashed)
        return cannotMake(QStringLiteral("the archiver stopped unexpectedly."));
    if (run.result != 0) {
        // The archiver's own last error line explains better than its exit code.
        if (!run.lastErrorLine.isEmpty())
            return cannotMake(run.lastErrorLine);
        return cannotMake(QStringLiteral("the archiver ended with code %1.").arg(run.result));
    }
    if (made.isEmpty())
        return cannotMake(QStringLiteral("the archiver left no archive at %1.")
                              .arg(QDir::toNativeSeparators(archivePath)));
    return std::nullopt;
}

} // namespace Archiver

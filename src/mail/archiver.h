#pragma once

#include <optional>
#include <QString>
#include <QStringList>

class ArchiveParts;
struct ProgramRun;

// The archiver that ships beside the program, and what its run left behind.
namespace Archiver {

inline const QString ArchiveName = QStringLiteral("Files.zip");

// The archiver program in the application folder.
QString program();

// The archiver's arguments for archivePath. The file names travel on its standard
// input (fileList), so no list is too long for the command line. With maxArchiveBytes
// above 0 the archiver splits the files into parts no larger where they need it.
QStringList arguments(const QString& archivePath, qint64 maxArchiveBytes);

// The file names in the system's encoding, each ended by a NUL.
QByteArray fileList(const QStringList& files);

// Why the archive was not made, or nothing when the run succeeded: the archiver
// exited with 0 and left the whole archive or its parts (made).
std::optional<QString> failureMessage(const ProgramRun& run, const QString& program,
                                      const QString& archivePath, const ArchiveParts& made);

} // namespace Archiver

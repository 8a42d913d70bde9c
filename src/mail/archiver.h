#pragma once

#include <optional>
#include <QString>

struct ProgramRun;

// The archiver that ships beside the program, and what its run left behind.
namespace Archiver {

inline const QString ArchiveName = QStringLiteral("Files.zip");

// The archiver program in the application folder.
QString program();

// Why the archive was not made, or nothing when the run succeeded: the archiver
// exited with 0 and a file exists at archivePath.
std::optional<QString> failureMessage(const ProgramRun& run, const QString& program,
                                      const QString& archivePath);

} // namespace Archiver

#pragma once

#include <optional>
#include <QString>

struct ProgramRun;

// The archiver that ships beside the program, and where its archive goes.
namespace Archiver {

inline const QString ArchiveName = QStringLiteral("Files.zip");

// The archiver program in the application folder.
QString program();

// The application folder when it is writable (proved by creating and removing a
// file), else the user's cache folder, created when missing.
QString archiveFolder();

// Why the archive was not made, or nothing when the run succeeded: the archiver
// exited with 0 and a file exists at archivePath.
std::optional<QString> failureMessage(const ProgramRun& run, const QString& program,
                                      const QString& archivePath);

} // namespace Archiver

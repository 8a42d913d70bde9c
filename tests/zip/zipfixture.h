#pragma once

#include <functional>
#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

// Runs the built archiver and reads its archives back with independent readers.
namespace zipfixture {

// Every file and folder the fixtures make gets this time and these permissions, so the
// archive can be checked for them.
constexpr qint64 FixedTime = 1630405230; // 2021-08-31 10:20:30 UTC
constexpr int FileMode = 0640;
constexpr int FolderMode = 0750;

struct Run
{
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// The archiver as built.
QString zipProgram();

// Runs zip (or a copy of it at program) with the arguments; childSetup runs in the child
// before the program starts (to drop privileges or set a limit).
Run runZip(const QStringList& arguments, const std::function<void()>& childSetup = {},
           const QString& program = zipProgram());
// Runs zip with the arguments and input on its standard input.
Run runZipWithInput(const QStringList& arguments, const QByteArray& input);

// Python's zipfile's reading of the archive (see read_archive.py); empty on failure,
// with the reason in *error.
QJsonArray inspectArchive(const QString& archive, QString* error);

// The names of the entries inspectArchive() read, in archive order.
QStringList entryNames(const QJsonArray& entries);

// True when `unzip -t` finds no error; *output receives what it printed.
bool unzipTestPasses(const QString& archive, QString* output);

// Writes a file (folders made as needed) with the fixed time and permissions.
void writeFile(const QString& path, const QByteArray& content);
// Makes a folder (and its parents) with the fixed permissions; stamps its time.
void makeFolder(const QString& path);
// Gives the folder the fixed time again, after its contents were made.
void stampFolder(const QString& path);

QByteArray compressibleText(int size);
QByteArray randomBytes(int size, quint32 seed);
QString sha256(const QByteArray& data);

// The temporary files the archiver may have left beside the archive.
QStringList leftoverTemporaries(const QString& folder);

} // namespace zipfixture

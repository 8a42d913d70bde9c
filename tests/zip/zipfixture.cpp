/*
 * Helpers for the archiver tests. They make input files and folders with one fixed time and fixed
 * permissions, run the built zip with a five-minute limit, and collect its exit code and output.
 * They also read archives back through a Python inspector script and through `unzip -t`.
 * Generators with fixed seeds give repeatable test data, and a SHA-256 helper ties entries back to
 * file contents.
 */
#include "zipfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <utime.h>

namespace zipfixture {

namespace {

// Sets both the access and the modification time to FixedTime, along with the given mode.
void stamp(const QString& path, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    ::chmod(native.constData(), static_cast<mode_t>(mode));
    const utimbuf times{FixedTime, FixedTime};
    ::utime(native.constData(), &times);
}

// Waits at most 300000 ms. On a timeout the Run keeps exitCode -1 and empty output, and a crash
// also gives -1 whatever exitCode() would report.
Run finish(QProcess& process)
{
    Run run;
    if (!process.waitForFinished(300000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

} // namespace

QString zipProgram()
{
    return QStringLiteral(PARCELWICK_ZIP_TOOL);
}

Run runZip(const QStringList& arguments, const std::function<void()>& childSetup,
           const QString& program)
{
    QProcess process;
    // The modifier runs in the child after the fork, before the program is executed.
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(program, arguments);
    return finish(process);
}

Run runZipWithInput(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(zipProgram(), arguments);
    // Closing the write channel lets zip see the end of its input after these bytes.
    process.write(input);
    process.closeWriteChannel();
    return finish(process);
}

QJsonArray inspectArchive(const QString& archive, QString* error)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(PARCELWICK_ZIP_INSPECTOR), archive});
    // A timeout or a nonzero exit gives an empty array, with the reader's standard error as the
    // reason. Output that is not a JSON array also ends up as an empty array.
    if (!python.waitForFinished(300000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

QStringList entryNames(const QJsonArray& entries)
{
    QStringList names;
    for (const QJsonValue& entry : entries)
        names << entry.toObject()[QLatin1String("name")].toString();
    return names;
}

bool unzipTestPasses(const QString& archive, QString* output)
{
    QProcess unzip;
    // Merging the channels puts everything unzip printed into *output. Success needs a normal
    // exit, code 0 and the closing phrase.
    unzip.setProcessChannelMode(QProcess::MergedChannels);
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    const bool finished = unzip.waitForFinished(300000);
    *output = QString::fromUtf8(unzip.readAll());
    return finished && unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0 &&
           output->contains(QLatin1String("No errors detected"));
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    file.close();
    // Stamped after close, so the write itself cannot move the time away from FixedTime.
    stamp(path, FileMode);
}

void makeFolder(const QString& path)
{
    QDir().mkpath(path);
    // Adding entries to the folder later changes its time again, which is what stampFolder() is
    // for.
    stamp(path, FolderMode);
}

void stampFolder(const QString& path)
{
    stamp(path, FolderMode);
}

QByteArray compressibleText(int size)
{
    static const char* words[] = {"parcel ", "wick ",      "archive ", "mail ", "zip ",
                                  "files ",  "recipient ", "subject ", "body\n"};
    QByteArray text;
    // The last word may run up to nine bytes past size before truncate() cuts it, so the reserve
    // avoids regrowing.
    text.reserve(size + 16);
    // Fixed seed 7, so every call with the same size gives the same text.
    QRandomGenerator random(7);
    while (text.size() < size)
        text += words[random.bounded(9)];
    text.truncate(size);
    return text;
}

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    // fillRange writes whole 32-bit words, size / 4 of them, and the same seed gives the same
    // bytes.
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QString sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QStringList leftoverTemporaries(const QString& folder)
{
    // Hidden files matching ".*.part" in that folder alone, not in subfolders.
    return QDir(folder).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
}

} // namespace zipfixture

#include "zipfixture.h"
#include "ziptest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace zipfixture;

namespace {

bool largeWanted()
{
    return !qEnvironmentVariableIsEmpty("PARCELWICK_ZIP_LARGE");
}

constexpr const char* RunsApart = "runs as a test of its own (PARCELWICK_ZIP_LARGE=1)";

// Python's zipfile (without digests) and `unzip -t` read the whole archive at once, one on
// each core; gives what went wrong, or nothing.
QString readBackWithBoth(const QString& archive, qint64 expectedSize)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(PARCELWICK_ZIP_INSPECTOR), archive,
                                             QStringLiteral("--no-digest")});
    QString unzipOutput;
    const bool unzipPassed = unzipTestPasses(archive, &unzipOutput);
    python.waitForFinished(300000);
    const QJsonArray entries = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    if (entries.size() != 1 || python.exitCode() != 0)
        return QString::fromUtf8(python.readAllStandardError());
    if (entries[0].toObject()[QLatin1String("size")].toInteger() != expectedSize)
        return QStringLiteral("wrong size");
    if (entries[0].toObject()[QLatin1String("method")].toInt() != 8)
        return QStringLiteral("not deflated");
    return unzipPassed ? QString() : unzipOutput.right(2000);
}

} // namespace

void ZipTest::zip64LargeFile()
{
    if (!largeWanted())
        QSKIP(RunsApart);
    // Just over 4 GiB of mostly zeros: a sparse file costs no disk, its archive a few MB.
    const qint64 size = (qint64(1) << 32) + (qint64(50) << 20) + 12345;
    const QString input = path(QStringLiteral("large.img"));
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    for (const qint64 at : {qint64(0), (qint64(1) << 32) - 3, size - 5}) {
        file.seek(at);
        file.write("mark!");
    }
    file.close();

    // With a size limit, the archiver also checks that the archive has exactly the size it
    // counted for it, ZIP64 fields included; everything fits, so it is the one archive.
    const QString archive = path(QStringLiteral("Files.zip"));
    const Run run = runZip({QStringLiteral("--max-size=100000000"), archive, input});
    QCOMPARE(run.standardError, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.standardOutput, QFile::encodeName(archive) + '\n');
    QFile::remove(input);

    const QString problem = readBackWithBoth(archive, size);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void ZipTest::zip64ManyEntries()
{
    if (!largeWanted())
        QSKIP(RunsApart);
    const int count = 66000; // more than the 65,535 a plain end record can count
    const QString folder = path(QStringLiteral("many"));
    makeFolder(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/%1").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // As above, the size limit makes the archiver check the size it counted (ZIP64 end
    // records included).
    const QString archive = path(QStringLiteral("Files.zip"));
    const Run run = runZip({QStringLiteral("--max-size=1000000000"), archive, folder});
    QCOMPARE(run.standardError, QByteArray());
    QCOMPARE(run.exitCode, 0);

    QString problem;
    const QJsonArray entries = inspectArchive(archive, &problem);
    QVERIFY2(entries.size() == count + 1, qPrintable(problem));
    QVERIFY2(unzipTestPasses(archive, &problem), qPrintable(problem.right(2000)));
}

/*
 * Checks splitting with --max-size. Each case writes files, sets a limit and may fix the number of
 * parts; zip runs once without a limit as a reference and once with it. The parts printed on
 * standard output must be the only files in the output folder, be named after the archive and pass
 * unzip's test. Between them they must hold exactly the reference entries, with each file in one
 * part. Each part must stay within the limit unless it holds a single file, and no two neighbours
 * may fit together. Several limits are measured from a real archive, so they do not depend on
 * header sizes.
 */
#include "zipfixture.h"
#include "ziptest.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QtTest>

using namespace zipfixture;

namespace {

using At = std::function<QString(const QString&)>;

// A set of files, the largest archive a part may be, and how many parts that makes.
struct SplitCase
{
    const char* name;
    std::function<QStringList(const At& at)> make; // gives the arguments after the archive
    // The limit may depend on the files, so it is computed after make has written them.
    std::function<qint64(const At& at)> limit;
    // The expected number of parts; -1 leaves it unchecked.
    int parts;
};

// Writes count random files named by pattern, i running from 1 and also serving as the seed, so
// equal arguments always give the same files.
QStringList randomFiles(const At& at, const QString& pattern, int count, int size)
{
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        files << at(pattern.arg(i));
        writeFile(files.back(), randomBytes(size, quint32(i)));
    }
    return files;
}

// Returns its argument, for limits that do not depend on the files.
qint64 fixed(qint64 bytes)
{
    return bytes;
}

// The size of the one archive zip makes of the files.
qint64 archiveSize(const At& at, const QStringList& files)
{
    // Written beside "in" rather than inside it, and removed after measuring.
    const QString archive = at(QStringLiteral("../measure.zip"));
    runZip(QStringList{archive} + files);
    const qint64 size = QFileInfo(archive).size();
    QFile::remove(archive);
    return size;
}

const std::vector<SplitCase>& cases()
{
    static const std::vector<SplitCase> all = {
        {"everything fits",
         [](const At& at) {
             writeFile(at("a.txt"), compressibleText(50000));
             return randomFiles(at, "r%1.bin", 3, 20000) << at("a.txt");
         },
         [](const At&) { return fixed(1 << 20); }, 1},
        {"just over the limit", [](const At& at) { return randomFiles(at, "r%1.bin", 3, 20000); },
         [](const At& at) {
             // One byte under the archive of all three, so they cannot share a part and two parts
             // result.
             return archiveSize(at, {at("r1.bin"), at("r2.bin"), at("r3.bin")}) - 1;
         },
         2},
        {"incompressible data, two files make the limit exactly",
         [](const At& at) { return randomFiles(at, "r%1.bin", 6, 30000); },
         [](const At& at) {
             // Random data keeps its size, so a limit of exactly two files' archive puts the six
             // files two by two into three parts.
             return archiveSize(at, {at("r1.bin"), at("r2.bin")});
         },
         3},
        {"incompressible data, one byte less",
         [](const At& at) { return randomFiles(at, "r%1.bin", 6, 30000); },
         [](const At& at) {
             // With one byte less no two files fit together, giving six parts of one file each.
             return archiveSize(at, {at("r1.bin"), at("r2.bin")}) - 1;
         },
         6},
        {"one file larger than the limit",
         [](const At& at) {
             QStringList files = randomFiles(at, "s%1.bin", 2, 10000);
             // huge.bin goes between the two small files; three parts show that order is kept and
             // that the oversized file gets a part of its own.
             files.insert(1, at("huge.bin"));
             writeFile(files[1], randomBytes(300000, 99));
             return files;
         },
         [](const At&) { return fixed(100000); }, 3},
        {"many small files",
         [](const At& at) {
             QStringList files;
             for (int i = 0; i < 150; ++i) {
                 files << at(QStringLiteral("note %1.txt").arg(i));
                 // Sizes run from 1,000 to 6,513 bytes, and the index is appended so all contents
                 // differ; the part count is left open.
                 writeFile(files.back(), compressibleText(1000 + 37 * i) + QByteArray::number(i));
             }
             return files;
         },
         [](const At&) { return fixed(12000); }, -1},
        {"a folder tree spread over parts",
         [](const At& at) {
             for (const char* file : {"tree/a/one.bin", "tree/a/two.bin", "tree/b/deep/three.bin",
                                      "tree/b/four.bin", "tree/five.bin"})
                 writeFile(at(file), randomBytes(40000, quint32(qHash(QByteArray(file)))));
             // Empty folders too, which must appear in some part.
             makeFolder(at("tree/b/empty"));
             makeFolder(at("tree/c/empty"));
             for (const char* folder : {"tree/a", "tree/b/deep", "tree/b", "tree/c", "tree"})
                 stampFolder(at(folder));
             return QStringList{at("tree")};
         },
         [](const At&) { return fixed(90000); }, 3},
        {"clashing names in different parts",
         [](const At& at) {
             QStringList files;
             // Four 50,000-byte random files under a 60,000-byte limit take a part each; since the
             // parts together must match the single archive, clash numbering carries over from
             // part to part.
             for (const char* file : {"a/report.pdf", "b/report.pdf", "c/REPORT.pdf", "d/report"}) {
                 files << at(file);
                 writeFile(files.back(), randomBytes(50000, quint32(files.size())));
             }
             return files;
         },
         [](const At&) { return fixed(60000); }, 4},
        {"large file that fits once deflated joins the part",
         [](const At& at) {
             writeFile(at("big.txt"), compressibleText(12 << 20));
             // 1 MiB of random data plus 12 MiB of text, expected to deflate small enough for both
             // to stay within 4 MiB.
             return randomFiles(at, "r%1.bin", 1, 1 << 20) << at("big.txt");
         },
         [](const At&) { return fixed(4 << 20); }, 1},
        {"large file that does not fit starts the next part",
         [](const At& at) {
             writeFile(at("big.txt"), compressibleText(12 << 20));
             writeFile(at("small.txt"), "small");
             // With 3 MiB of random data the deflated text no longer fits, so it starts the second
             // part and small.txt follows it there.
             return randomFiles(at, "r%1.bin", 1, 3 << 20) << at("big.txt") << at("small.txt");
         },
         [](const At&) { return fixed(4 << 20); }, 2},
    };
    return all;
}

// The entries of an archive by name, as Python's zipfile reads them.
QMap<QString, QJsonObject> entriesOf(const QString& archive, QString* problem)
{
    QMap<QString, QJsonObject> entries;
    for (const QJsonValue& entry : inspectArchive(archive, problem))
        entries.insert(entry.toObject()[QLatin1String("name")].toString(), entry.toObject());
    return entries;
}

// The folders "a/" and "a/b/" for "a/b/c".
QStringList enclosingFolders(const QString& name)
{
    QStringList folders;
    // For "a/b/c", the slashes at 1 and 3 give "a/" and "a/b/"; a slash at the very end is
    // skipped, so "a/b/" yields only "a/".
    for (qsizetype slash = name.indexOf('/'); slash >= 0 && slash + 1 < name.size();
         slash = name.indexOf('/', slash + 1))
        folders << name.left(slash + 1);
    return folders;
}

} // namespace

void ZipTest::splitIntoParts_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << int(i);
}

void ZipTest::splitIntoParts()
{
    QFETCH(int, index);
    const SplitCase& split = cases()[size_t(index)];
    const At at = [this](const QString& relative) {
        return path(QStringLiteral("in/") + relative);
    };
    const QStringList files = split.make(at);
    const qint64 limit = split.limit(at);

    const QString whole = path(QStringLiteral("whole/Files.zip"));
    makeFolder(path(QStringLiteral("whole")));
    // The reference archive goes to its own folder, so the output folder holds only what the split
    // run writes.
    QCOMPARE(runZip(QStringList{whole} + files).exitCode, 0);
    QString problem;
    const QMap<QString, QJsonObject> wholeEntries = entriesOf(whole, &problem);
    QVERIFY2(!wholeEntries.isEmpty(), qPrintable(problem));

    makeFolder(path(QStringLiteral("out")));
    const QString archive = path(QStringLiteral("out/Files.zip"));
    // This older file must be replaced or removed, because the folder check below admits nothing
    // but the parts written.
    writeFile(archive, "an older archive, replaced by the new one or its parts");
    const Run run =
        runZip(QStringList{QStringLiteral("--max-size"), QString::number(limit), archive} + files);
    QCOMPARE(run.standardError, QByteArray());
    QCOMPARE(run.exitCode, 0);

    // The archives written, named on standard output, and nothing else beside them.
    const QStringList written =
        QString::fromUtf8(run.standardOutput).split('\n', Qt::SkipEmptyParts);
    if (split.parts > 0)
        QCOMPARE(written.size(), split.parts);
    QStringList expectedNames;
    for (qsizetype k = 1; k <= written.size(); ++k)
        expectedNames << (written.size() == 1 ? archive
                                              : path(QStringLiteral("out/Files (part %1 of %2).zip")
                                                         .arg(k)
                                                         .arg(written.size())));
    QCOMPARE(written, expectedNames);
    QStringList present;
    for (const QString& name :
         QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden))
        present << path(QStringLiteral("out/") + name);
    std::sort(present.begin(), present.end());
    QStringList sortedWritten = written;
    std::sort(sortedWritten.begin(), sortedWritten.end());
    QCOMPARE(present, sortedWritten);

    QMap<QString, QJsonObject> together;
    QList<qint64> sizes;
    for (const QString& part : written) {
        const QMap<QString, QJsonObject> entries = entriesOf(part, &problem);
        QVERIFY2(!entries.isEmpty(), qPrintable(problem));
        QVERIFY2(unzipTestPasses(part, &problem), qPrintable(problem));
        int fileCount = 0;
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            const bool folder = entry.value()[QLatin1String("folder")].toBool();
            fileCount += folder ? 0 : 1;
            // Each file is in one part only; a folder may be in several, always the same.
            if (together.contains(entry.key()))
                QVERIFY2(folder && together[entry.key()] == entry.value(), qPrintable(entry.key()));
            together.insert(entry.key(), entry.value());
            // Every enclosing folder that the reference archive lists must also be present in this
            // same part.
            for (const QString& enclosing : enclosingFolders(entry.key()))
                QVERIFY2(entries.contains(enclosing) || !wholeEntries.contains(enclosing),
                         qPrintable(entry.key()));
        }
        sizes << QFileInfo(part).size();
        // A part may exceed the limit only when it holds a single file, as with huge.bin.
        QVERIFY2(sizes.back() <= limit || fileCount == 1,
                 qPrintable(QStringLiteral("%1 has %2 bytes").arg(part).arg(sizes.back())));
    }
    // Together the parts hold the same names with the same fields as the single archive, numbered
    // names included; after that, each pair of neighbouring sizes must exceed the limit.
    QCOMPARE(together, wholeEntries);
    // Filled one after the other: no two neighbours would have fitted into one.
    for (qsizetype k = 0; k + 1 < sizes.size(); ++k)
        QVERIFY(sizes[k] + sizes[k + 1] > limit);
}

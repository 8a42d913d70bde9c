/*
 * Runs zip on files built for each case and reads the archive back. Every entry is compared in
 * archive order: name, kind, content hash, UTF-8 flag, time, mode and, where given, compression
 * method. Each case is a builder that writes its files through a path mapper into the row's "in"
 * folder and returns the arguments together with the expected entries. cases() holds the builders
 * once, and the data function passes only an index. Further tests check that an existing file at
 * the archive path is replaced, and that options give the expected answer or error without writing
 * an archive.
 */
#include "zipfixture.h"
#include "ziptest.h"

#include <QFile>
#include <QJsonObject>
#include <QtTest>
#include <sys/stat.h>

using namespace zipfixture;

namespace {

// One entry as the archive should hold it; content is compared by SHA-256, and folders carry none.
struct ExpectedEntry
{
    QString name;
    QByteArray content;
    bool folder = false;
    int method = -1; // 0 stored, 8 deflated, -1 either
};

struct Fixture
{
    QStringList arguments; // after the archive
    QList<ExpectedEntry> entries;
};

using Builder = std::function<Fixture(const std::function<QString(const QString&)>& at)>;

// A file entry; method -1 leaves the compression method unchecked.
ExpectedEntry file(const QString& name, const QByteArray& content, int method = -1)
{
    return {name, content, false, method};
}

// A folder entry; its name ends in a slash and it is expected stored (method 0).
ExpectedEntry folder(const QString& name)
{
    return {name, {}, true, 0};
}

const std::vector<std::pair<const char*, Builder>>& cases()
{
    // Built once on the first call; the lambdas capture nothing, so the same builders serve every
    // row, which refers to them by index.
    static const std::vector<std::pair<const char*, Builder>> all = {
        {"empty file",
         [](auto at) {
             writeFile(at("empty.txt"), {});
             // An empty file is expected stored, method 0.
             return Fixture{{at("empty.txt")}, {file("empty.txt", {}, 0)}};
         }},
        {"empty folder",
         [](auto at) {
             makeFolder(at("nothing"));
             return Fixture{{at("nothing")}, {folder("nothing/")}};
         }},
        {"large compressible file in several pieces",
         [](auto at) {
             // 21 << 20 is 22,020,096 bytes of text, expected deflated (method 8).
             const QByteArray text = compressibleText(21 << 20);
             writeFile(at("big.txt"), text);
             return Fixture{{at("big.txt")}, {file("big.txt", text, 8)}};
         }},
        {"random file that does not shrink",
         [](auto at) {
             // 19 << 20 random bytes plus 3,000 more from another seed; neither shrinks, so both
             // are expected stored.
             const QByteArray noise = randomBytes(19 << 20, 1);
             const QByteArray small = randomBytes(3000, 2);
             writeFile(at("noise.bin"), noise);
             writeFile(at("small.bin"), small);
             return Fixture{{at("noise.bin"), at("small.bin")},
                            {file("noise.bin", noise, 0), file("small.bin", small, 0)}};
         }},
        {"names with spaces, quotes, apostrophes and newlines",
         [](auto at) {
             // Double quotes and newlines cannot be unpacked on Windows: they become "_".
             const QList<std::pair<QString, QString>> names = {
                 {"two words.txt", "two words.txt"},
                 {"say \"cheese\".txt", "say _cheese_.txt"},
                 {"it's.txt", "it's.txt"},
                 {"first\nsecond.txt", "first_second.txt"}};
             Fixture fixture;
             for (const auto& [name, stored] : names) {
                 // Each file holds its original name, so for the renamed ones the stored name and
                 // the content differ.
                 writeFile(at(name), name.toUtf8());
                 fixture.arguments << at(name);
                 fixture.entries << file(stored, name.toUtf8());
             }
             return fixture;
         }},
        {"UTF-8 names",
         [](auto at) {
             const QString name = QString::fromUtf8("Grüße – 日本語 ✓.txt");
             writeFile(at(name), "hello");
             return Fixture{{at(name)}, {file(name, "hello")}};
         }},
        {"name with a leading dash after --",
         [](auto at) {
             writeFile(at("-rf"), "dash");
             // Passed relative to "in", where the run starts; without "--", "-rf" is refused as an
             // unknown option, as optionsAnswer checks.
             return Fixture{{"--", "-rf"}, {file("-rf", "dash")}};
         }},
        {"same name twice is numbered before the extension",
         [](auto at) {
             writeFile(at("a/report.pdf"), "first");
             writeFile(at("b/report.pdf"), "second");
             writeFile(at("c/REPORT.pdf"), "third");
             // Clashes ignore case and are numbered in argument order, before the extension; each
             // entry keeps only the file name, without a/, b/ or c/.
             return Fixture{{at("a/report.pdf"), at("b/report.pdf"), at("c/REPORT.pdf")},
                            {file("report.pdf", "first"), file("report (2).pdf", "second"),
                             file("REPORT (3).pdf", "third")}};
         }},
        {"folder tree with an empty subfolder",
         [](auto at) {
             writeFile(at("tree/b.txt"), "b");
             writeFile(at("tree/a/deep/c.txt"), "c");
             makeFolder(at("tree/a/empty"));
             // Writing into a folder changes its time, so folders are stamped only after all their
             // contents exist; every entry's time must equal FixedTime.
             for (const char* f : {"tree/a/deep", "tree/a", "tree"})
                 stampFolder(at(f));
             // A trailing slash names the folder itself. The expected order puts a folder before
             // its contents and sorts names by bytes, so tree/a/ and everything in it come before
             // tree/b.txt.
             return Fixture{{at("tree/")},
                            {folder("tree/"), folder("tree/a/"), folder("tree/a/deep/"),
                             file("tree/a/deep/c.txt", "c"), folder("tree/a/empty/"),
                             file("tree/b.txt", "b")}};
         }},
        {"link back to an enclosing folder is kept as an empty folder",
         [](auto at) {
             writeFile(at("loop/a.txt"), "a");
             // A symbolic link inside loop pointing at loop itself; it is expected as an empty
             // folder entry, not followed.
             QFile::link(at("loop"), at("loop/again"));
             stampFolder(at("loop"));
             return Fixture{{at("loop")},
                            {folder("loop/"), file("loop/a.txt", "a"), folder("loop/again/")}};
         }},
        {"symbolic link is stored as the file it points to",
         [](auto at) {
             writeFile(at("target.txt"), "pointed at");
             // The entry takes the link's name and the target's content.
             QFile::link(at("target.txt"), at("link.txt"));
             return Fixture{{at("link.txt")}, {file("link.txt", "pointed at")}};
         }},
    };
    return all;
}

} // namespace

// Only an index is passed, because the builders must write into the folder that init makes for
// each row.
void ZipTest::roundTrip_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].first) << int(i);
}

void ZipTest::roundTrip()
{
    QFETCH(int, index);
    // Every relative name maps into the "in" folder inside this row's temporary folder.
    const Fixture fixture = cases()[size_t(index)].second(
        [this](const QString& relative) { return path(QStringLiteral("in/") + relative); });
    const QString archive = path(QStringLiteral("Files.zip"));
    const QStringList arguments = QStringList{archive} + fixture.arguments;
    // The run starts in "in", so relative arguments such as "-rf" resolve there.
    QDir::setCurrent(path(QStringLiteral("in")));
    const Run run = runZip(arguments);
    QCOMPARE(run.standardError, QByteArray());
    QCOMPARE(run.exitCode, 0);

    QString problem;
    const QJsonArray entries = inspectArchive(archive, &problem);
    QVERIFY2(!entries.isEmpty(), qPrintable(problem));
    // Entries are compared pairwise by position, so each expected list must follow the order in
    // which zip writes.
    QCOMPARE(entries.size(), fixture.entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject got = entries[i].toObject();
        const ExpectedEntry& want = fixture.entries[i];
        QCOMPARE(got[QLatin1String("name")].toString(), want.name);
        QCOMPARE(got[QLatin1String("folder")].toBool(), want.folder);
        QCOMPARE(got[QLatin1String("sha256")].toString(), sha256(want.content));
        // Every entry must carry the UTF-8 name flag, plain ASCII names included.
        QVERIFY(got[QLatin1String("utf8")].toBool());
        QCOMPARE(got[QLatin1String("mtime")].toInteger(), FixedTime);
        const int mode = got[QLatin1String("mode")].toInt();
        // Only the permission bits are compared with the constants; the file type bits are checked
        // on the next line.
        QCOMPARE(mode & 07777, want.folder ? FolderMode : FileMode);
        QVERIFY(want.folder ? S_ISDIR(mode) : S_ISREG(mode));
        if (want.method >= 0)
            QCOMPARE(got[QLatin1String("method")].toInt(), want.method);
    }
    QVERIFY2(unzipTestPasses(archive, &problem), qPrintable(problem));
    // path({}) is the row's root folder; no temporary file may remain anywhere in it.
    QVERIFY(leftoverTemporaries(path({})).isEmpty());
}

void ZipTest::existingArchiveIsReplaced()
{
    const QString archive = path(QStringLiteral("Files.zip"));
    // A plain file that is not an archive already stands at the archive path; afterwards the
    // archive must hold just note.txt.
    writeFile(archive, "not an archive");
    writeFile(path(QStringLiteral("note.txt")), "new");
    QCOMPARE(runZip({archive, path(QStringLiteral("note.txt"))}).exitCode, 0);
    QString problem;
    const QJsonArray entries = inspectArchive(archive, &problem);
    QVERIFY2(entries.size() == 1, qPrintable(problem));
    QCOMPARE(entries[0].toObject()[QLatin1String("name")].toString(), QStringLiteral("note.txt"));
}

void ZipTest::optionsAnswer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");

    // Successful answers go to standard output and errors to standard error; only the start of the
    // text is fixed.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: zip [OPTION]... ARCHIVE FILE...";
    QTest::newRow("short help") << QStringList{"-h"} << 0
                                << "Usage: zip [OPTION]... ARCHIVE FILE...";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "zip (Parcelwick)";
    QTest::newRow("unknown option")
        << QStringList{"-r", "a.zip", "x"} << 16 << "zip: unknown option \"-r\"";
    // Options are recognised after the archive too, so a file named -rf without "--" is refused.
    QTest::newRow("file name taken as option")
        << QStringList{"a.zip", "-rf"} << 16 << "zip: unknown option \"-rf\"";
    QTest::newRow("no arguments") << QStringList{} << 16 << "zip: no archive was named";
    QTest::newRow("no files") << QStringList{"a.zip"} << 12 << "zip: nothing to do";
    QTest::newRow("size without a value")
        << QStringList{"a.zip", "x", "--max-size"} << 16 << "zip: option --max-size needs a value";
    QTest::newRow("size of zero") << QStringList{"--max-size=0", "a.zip", "x"} << 16
                                  << "zip: --max-size needs a whole number of bytes above 0";
    // --max-size takes its value either as the next argument or after "="; a value with a unit
    // suffix is refused.
    QTest::newRow("size with a unit") << QStringList{"--max-size", "20M", "a.zip", "x"} << 16
                                      << "zip: --max-size needs a whole number of bytes above 0";
    QTest::newRow("negative size") << QStringList{"--max-size=-5", "a.zip", "x"} << 16
                                   << "zip: --max-size needs a whole number of bytes above 0";
    // The 20-digit value is beyond the 64-bit range and is refused like zero or a negative value.
    QTest::newRow("size too large")
        << QStringList{"--max-size=99999999999999999999", "a.zip", "x"} << 16
        << "zip: --max-size needs a whole number of bytes above 0";
    // Options are matched whole, so a longer word beginning with --max-size is unknown.
    QTest::newRow("option prefix is no option") << QStringList{"--max-sizes=5", "a.zip", "x"} << 16
                                                << "zip: unknown option \"--max-sizes=5\"";
    QTest::newRow("two name lists") << QStringList{"--files0-from=-", "--files0-from=list", "a.zip"}
                                    << 16 << "zip: --files0-from needs one file name";
    QTest::newRow("empty name list name")
        << QStringList{"--files0-from=", "a.zip"} << 16 << "zip: --files0-from needs one file name";
    QTest::newRow("missing name list") << QStringList{"--files0-from", "list", "a.zip"} << 18
                                       << "zip: cannot read \"list\": No such file or directory";
}

void ZipTest::optionsAnswer()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // Relative names such as a.zip and list then refer to the row's own folder.
    QDir::setCurrent(path({}));
    const Run run = runZip(arguments);
    QCOMPARE(run.exitCode, exitCode);
    const QByteArray& text = exitCode == 0 ? run.standardOutput : run.standardError;
    QVERIFY2(text.startsWith(output.toUtf8()), text.constData());
    // An error takes exactly one line.
    if (exitCode != 0)
        QCOMPARE(text.count('\n'), 1);
    // No row, not even a successful one, may create a.zip.
    QVERIFY(!QFile::exists(path(QStringLiteral("a.zip"))));
}

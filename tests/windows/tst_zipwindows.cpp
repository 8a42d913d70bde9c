// zip.exe on Windows paths: names in several scripts, paths past 260 characters, drive
// letters and "\\?\" names, and files it cannot read. Each archive made is left in
// PARCELWICK_ZIP_OUTPUT with the entry names it must hold ("<case>.names", one per line),
// for readers on the other side of Wine to check.
#include "systemfiles_win.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <windows.h>

namespace {
// Resolved from the test executable's folder, two levels up and into app; initTestCase fails the
// whole run when nothing is there.
QString zipProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../app/zip.exe");
}

// Outcome of one run: exitCode stays -1 when the process could not be started, never finished or
// crashed, so a check for 0 fails in each of those cases.
struct ZipRun
{
    int exitCode = -1;
    QString error;
};

ZipRun runZip(const QStringList& arguments, const QString& workingFolder)
{
    // Waits with no time limit. A failed start makes waitForFinished return false, and then the
    // default ZipRun comes back. Otherwise the exit code counts only for a normal exit, and
    // standard error is read as UTF-8.
    QProcess zip;
    // Only where it matters: under Wine a child's working folder may stay in use a moment
    // after it ended, and the fixture could not be removed.
    if (!workingFolder.isEmpty())
        zip.setWorkingDirectory(workingFolder);
    zip.start(zipProgram(), arguments);
    if (!zip.waitForFinished(-1))
        return {};
    return {zip.exitStatus() == QProcess::NormalExit ? zip.exitCode() : -1,
            QString::fromUtf8(zip.readAllStandardError())};
}

// Creates any missing parent folders, then writes the line "the content of <path>" twenty times,
// so each file's content differs and repeats enough to compress.
void makeFile(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(QStringLiteral("the content of %1\n").arg(path).toUtf8().repeated(20));
}

// The names of archive's temporary files and the archive itself, in folder.
QStringList leftovers(const QString& folder, const QString& archiveName)
{
    // Two filters: the archive's own name, and a dot followed by that name and anything after it,
    // so for Files.zip both "Files.zip" and ".Files.zip.1234.part" match. Hidden and System make
    // files with those attributes show up too.
    return QDir(folder).entryList({archiveName, QLatin1Char('.') + archiveName + QLatin1Char('*')},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// Five of these joined by backslashes make 5 × 60 + 4 = 304 characters below the fixture folder,
// past the 260-character limit before the root is even counted.
const QString Deep = QString(60, QLatin1Char('d'));
} // namespace

class TestZipWindows : public QObject
{
    Q_OBJECT

private:
    QString m_output;

private slots:
    // Runs once before all cases, so an unset variable or a missing zip.exe stops every test at
    // once rather than each one failing on its own.
    void initTestCase()
    {
        m_output = qEnvironmentVariable("PARCELWICK_ZIP_OUTPUT");
        QVERIFY2(!m_output.isEmpty(), "PARCELWICK_ZIP_OUTPUT names the folder for the archives");
        QVERIFY(QFileInfo::exists(zipProgram()));
    }

    // The names the wide file calls get. UNC shares cannot be reached under Wine; their
    // names are made all the same.
    void extendedPaths_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("extended");

        QTest::newRow("drive letter") << "C:\\Daten\\a.txt"
                                      << "\\\\?\\C:\\Daten\\a.txt";
        // Slashes become backslashes and the trailing separator goes, while a drive root keeps its
        // backslash, as the "drive root" row shows.
        QTest::newRow("forward slashes, trailing separator") << "C:/Daten/Ordner/"
                                                             << "\\\\?\\C:\\Daten\\Ordner";
        QTest::newRow("dots resolved") << "C:\\Daten\\.\\x\\..\\a.txt"
                                       << "\\\\?\\C:\\Daten\\a.txt";
        QTest::newRow("drive root") << "D:\\"
                                    << "\\\\?\\D:\\";
        QTest::newRow("UNC path") << "\\\\server\\share\\Ordner\\b.txt"
                                  << "\\\\?\\UNC\\server\\share\\Ordner\\b.txt";
        QTest::newRow("UNC share root") << "\\\\server\\share\\"
                                        << "\\\\?\\UNC\\server\\share";
        // A name already carrying the prefix comes back unchanged, not prefixed a second time.
        QTest::newRow("already extended") << "\\\\?\\C:\\x"
                                          << "\\\\?\\C:\\x";
    }

    void extendedPaths()
    {
        QFETCH(QString, given);
        QFETCH(QString, extended);
        const std::wstring result =
            ziptool::windows::extendedPath(std::filesystem::path(given.toStdWString()));
        QCOMPARE(QString::fromStdWString(result), extended);
    }

    void archives_data()
    {
        QTest::addColumn<QStringList>("files");     // made below the fixture folder
        QTest::addColumn<QStringList>("arguments"); // "@" stands for the fixture folder
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("scripts") << QStringList{"Ελληνικά.txt", "日本語.txt", "العربية.txt",
                                                "Кириллица.txt", "😀 emoji.txt"}
                                 << QStringList{"@\\Ελληνικά.txt", "@\\日本語.txt",
                                                "@\\العربية.txt", "@\\Кириллица.txt",
                                                "@\\😀 emoji.txt"}
                                 << QStringList{"Ελληνικά.txt", "日本語.txt", "العربية.txt",
                                                "Кириллица.txt", "😀 emoji.txt"};
        // A folder chain five levels deep. The file sits at its bottom and only the top folder is
        // passed to zip, so the archiver must descend on its own.
        const QString deep = QStringList(5, Deep).join(QLatin1Char('\\'));
        QStringList deepEntries;
        // Each level is its own folder entry ending in '/': depth 1 gives "ddd…/", depth 2 gives
        // "ddd…/ddd…/", and so on up to five levels; the file entry follows them.
        for (int depth = 1; depth <= 5; ++depth)
            deepEntries << QStringList(depth, Deep).join(QLatin1Char('/')) + QLatin1Char('/');
        QTest::newRow("path past 260 characters")
            << QStringList{deep + "\\tief.txt"} << QStringList{"@\\" + Deep}
            << deepEntries + QStringList{QStringList(5, Deep).join(QLatin1Char('/')) + "/tief.txt"};
        QTest::newRow("folder tree, backslashes become slashes")
            << QStringList{"Ordner\\Unterordner\\ü.txt", "Ordner\\a.txt"}
            << QStringList{"@\\Ordner\\"}
            << QStringList{"Ordner/", "Ordner/a.txt", "Ordner/Unterordner/",
                           "Ordner/Unterordner/ü.txt"};
        // The argument holds a '/', so archives() puts in the fixture root with forward slashes
        // too, giving a path like <root>/vorwärts.txt with no backslash at all.
        QTest::newRow("drive letter with forward slashes")
            << QStringList{"vorwärts.txt"} << QStringList{"@/vorwärts.txt"}
            << QStringList{"vorwärts.txt"};
        QTest::newRow("extended-length prefix")
            << QStringList{"präfix.txt"} << QStringList{"\\\\?\\@\\präfix.txt"}
            << QStringList{"präfix.txt"};
        // No "@" here, so zip runs with the fixture as its working folder, and the entry keeps
        // only the file name, not "hier/".
        QTest::newRow("relative to the working folder")
            << QStringList{"hier\\relativ.txt"} << QStringList{"hier\\relativ.txt"}
            << QStringList{"relativ.txt"};
        // Two files with the same base name are given one by one; the second entry gets " (2)"
        // before its extension.
        QTest::newRow("same name in two folders")
            << QStringList{"eins\\名前.txt", "zwei\\名前.txt"}
            << QStringList{"@\\eins\\名前.txt", "@\\zwei\\名前.txt"}
            << QStringList{"名前.txt", "名前 (2).txt"};
    }

    void archives()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, entries);
        QTemporaryDir fixture;
        QVERIFY(fixture.isValid());
        const QString root = QDir::toNativeSeparators(fixture.path());
        for (const QString& file : files)
            makeFile(root + QLatin1Char('\\') + file);
        // Checked over all arguments joined: only a row with no "@" anywhere runs inside the
        // fixture folder.
        const bool relative = !arguments.join(QString()).contains(QLatin1Char('@'));
        for (QString& argument : arguments)
            argument.replace(QLatin1Char('@'), argument.contains(QLatin1Char('/'))
                                                   ? QDir::fromNativeSeparators(root)
                                                   : root);

        // The data tag with spaces turned into dashes, e.g. "same name in two folders" gives
        // same-name-in-two-folders.zip and same-name-in-two-folders.names.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString archive = QDir::toNativeSeparators(m_output + "/" + name + ".zip");
        const ZipRun run = runZip(QStringList{archive} + arguments, relative ? root : QString());
        QVERIFY2(run.exitCode == 0, qPrintable(run.error));
        QVERIFY(QFileInfo(archive).isFile());
        // Only the archive itself may match; any ".<name>.zip…" temporary still present makes the
        // lists differ.
        QCOMPARE(leftovers(m_output, name + ".zip"), QStringList{name + ".zip"});

        QFile names(m_output + "/" + name + ".names");
        QVERIFY(names.open(QIODevice::WriteOnly));
        names.write((entries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

    void failures_data()
    {
        QTest::addColumn<bool>("heldOpen");
        QTest::addColumn<QString>("reason");

        QTest::newRow("missing file") << false << "";
        QTest::newRow("held open without sharing") << true << "another program";
    }

    // vorher.txt is readable and comes first, so the failure on Schlüssel.txt arrives after one
    // file has already gone in. The checks below still require no archive and no temporary in the
    // fixture.
    void failures()
    {
        QFETCH(bool, heldOpen);
        QFETCH(QString, reason);
        QTemporaryDir fixture;
        QVERIFY(fixture.isValid());
        const QString root = QDir::toNativeSeparators(fixture.path());
        makeFile(root + "\\vorher.txt");
        const QString culprit = root + "\\Schlüssel.txt";
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (heldOpen) {
            makeFile(culprit);
            // Share mode 0 lets no other open of the file succeed while holder stays open, so
            // zip's read of it fails.
            holder = ::CreateFileW(reinterpret_cast<const wchar_t*>(culprit.utf16()),
                                   GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            QVERIFY(holder != INVALID_HANDLE_VALUE);
        }
        const QString archive = root + "\\Files.zip";
        const ZipRun run = runZip({archive, root + "\\vorher.txt", culprit}, QString());
        // Closed before the checks, since a failing QCOMPARE returns at once and would leave the
        // file held open.
        if (holder != INVALID_HANDLE_VALUE)
            ::CloseHandle(holder);

        // Both rows expect exit code 18 and exactly one line on standard error, naming the culprit
        // in double quotes.
        QCOMPARE(run.exitCode, 18);
        QVERIFY2(run.error.contains("\"" + culprit + "\""), qPrintable(run.error));
        QVERIFY2(run.error.contains(reason), qPrintable(run.error));
        QCOMPARE(run.error.count(QLatin1Char('\n')), 1);
        QCOMPARE(leftovers(root, "Files.zip"), QStringList());
    }

    // A temporary file of an earlier run goes only when its process is gone.
    void earlierTemporaries_data()
    {
        QTest::addColumn<qint64>("owner");
        QTest::addColumn<bool>("removed");

        // 999999 is the owner id this row treats as a process that no longer runs; the next row
        // uses the test's own id, which is certain to be running.
        QTest::newRow("of a process that is gone") << qint64(999999) << true;
        QTest::newRow("of a running process")
            << qint64(QCoreApplication::applicationPid()) << false;
    }

    // Plants ".Files.zip.<owner>.part" beside the target, e.g. ".Files.zip.999999.part". After a
    // successful run it must be gone only when its owner is not running.
    void earlierTemporaries()
    {
        QFETCH(qint64, owner);
        QFETCH(bool, removed);
        QTemporaryDir fixture;
        QVERIFY(fixture.isValid());
        const QString root = QDir::toNativeSeparators(fixture.path());
        makeFile(root + "\\inhalt.txt");
        const QString earlier = root + QStringLiteral("\\.Files.zip.%1.part").arg(owner);
        makeFile(earlier);

        const ZipRun run = runZip({root + "\\Files.zip", root + "\\inhalt.txt"}, QString());
        QVERIFY2(run.exitCode == 0, qPrintable(run.error));
        QCOMPARE(QFileInfo::exists(earlier), !removed);
    }
};

QTEST_GUILESS_MAIN(TestZipWindows)
#include "tst_zipwindows.moc"

/*
 * Checks that the archiver stores names Windows could not unpack under altered names. A data table
 * gives the files to create under "in/", the inputs to name on the command line, and the exact
 * entry names expected, in archive order. The test runs zip on them and reads the archive back
 * with Python's zipfile and with `unzip -t`. Each file holds its own original name, so the SHA-256
 * of an entry's data ties it back to the file it came from.
 */
#include "zipfixture.h"
#include "ziptest.h"

#include <QJsonObject>
#include <QtTest>

using namespace zipfixture;

void ZipTest::windowsSafeNames_data()
{
    // Files to make (a name ending in "/" is a folder), the ones named on the command line,
    // and the entry names expected, in archive order. Each file holds its own path.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("entries");

    // Each of the seven forbidden characters becomes one "_". The backslash is part of a file name
    // here, not a separator, so it is replaced too.
    const QStringList forbidden = {"a\"b|c:d?e*f<g>h.txt", "back\\slash.txt"};
    QTest::newRow("characters Windows forbids")
        << forbidden << forbidden << QStringList{"a_b_c_d_e_f_g_h.txt", "back_slash.txt"};
    // DEL counts as a control character, like tab, bell and newline, and each one becomes a single
    // "_".
    const QStringList controls = {"tab\there.txt", "bell\a.txt", "first\nsecond.txt",
                                  QStringLiteral("del\x7f.txt")};
    QTest::newRow("control characters")
        << controls << controls
        << QStringList{"tab_here.txt", "bell_.txt", "first_second.txt", "del_.txt"};
    // Each trailing dot or space is replaced on its own, so "name .. " has four and gets four
    // underscores. Leading spaces and dots inside the name are kept.
    const QStringList trailing = {"notes.", "draft. ", "name .. ", " lead and .mid. dots.txt"};
    QTest::newRow("trailing dots and spaces")
        << trailing << trailing
        << QStringList{"notes_", "draft__", "name____", " lead and .mid. dots.txt"};
    // Only an exact device name before the first dot counts, in any case and with trailing spaces
    // ("nul .log"). The "_" goes just before that dot, or at the end when there is none, and
    // "aux." ends with a single "_". CONSOLE, COM10 and xcon stay as they are, while a superscript
    // digit after COM is treated like a plain one.
    const QStringList devices = {"CON.txt",
                                 "con",
                                 "Lpt9.tar.gz",
                                 "COM1",
                                 "nul .log",
                                 "aux.",
                                 "CONSOLE.txt",
                                 "COM10.txt",
                                 "xcon.txt",
                                 "prn.txt.bak",
                                 QString::fromUtf8("com\u00b9.txt")};
    QTest::newRow("device names") << devices << devices
                                  << QStringList{"CON_.txt",
                                                 "con_",
                                                 "Lpt9_.tar.gz",
                                                 "COM1_",
                                                 "nul _.log",
                                                 "aux_",
                                                 "CONSOLE.txt",
                                                 "COM10.txt",
                                                 "xcon.txt",
                                                 "prn_.txt.bak",
                                                 QString::fromUtf8("com\u00b9_.txt")};
    // Only the top folder is named, and everything in it comes along with every folder level
    // renamed and CON given its mark. Folder entries end in "/", and end_ is expected before what_
    // although it was made later.
    QTest::newRow("every folder of a tree")
        << QStringList{"aux/", "aux/what?/", "aux/what?/CON", "aux/end./", "aux/end./x|y"}
        << QStringList{"aux"}
        << QStringList{"aux_/", "aux_/end_/", "aux_/end_/x_y", "aux_/what_/", "aux_/what_/CON_"};
    // Files named directly are stored without their folders, so distinct inputs can end up with
    // equal names. A later one gets " (2)" before its extension, and the comparison ignores case,
    // as CON_.txt and con_ (2).txt show.
    QTest::newRow("names made equal clash")
        << QStringList{"a?.txt", "a*.txt", "b/CON_.txt", "c/con.txt", "d/dot_", "e/dot."}
        << QStringList{"a?.txt", "a*.txt", "b/CON_.txt", "c/con.txt", "d/dot_", "e/dot."}
        << QStringList{"a_.txt", "a_ (2).txt", "CON_.txt", "con_ (2).txt", "dot_", "dot_ (2)"};
}

void ZipTest::windowsSafeNames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, entries);

    // Names ending in "/" become folders, and every file's content is its own name, which the
    // digest check below depends on.
    for (const QString& name : files) {
        if (name.endsWith('/'))
            makeFolder(path(QStringLiteral("in/") + name));
        else
            writeFile(path(QStringLiteral("in/") + name), name.toUtf8());
    }
    const QString archive = path(QStringLiteral("Files.zip"));
    // "--" ends the options, so no input path is read as one.
    QStringList command{archive, QStringLiteral("--")};
    for (const QString& argument : arguments)
        command << path(QStringLiteral("in/") + argument);
    const Run run = runZip(command);
    // Any output on standard error fails the test, even when the exit code is 0.
    QCOMPARE(run.standardError, QByteArray());
    QCOMPARE(run.exitCode, 0);

    QString problem;
    const QJsonArray read = inspectArchive(archive, &problem);
    // An empty array means the Python reader failed, and its error text becomes the message.
    QVERIFY2(!read.isEmpty(), qPrintable(problem));
    QCOMPARE(entryNames(read), entries);
    // Each file's data came along under its new name.
    for (const QJsonValue& entry : read) {
        const QJsonObject object = entry.toObject();
        if (object[QLatin1String("folder")].toBool())
            continue;
        const QString digest = object[QLatin1String("sha256")].toString();
        // A digest equal to that of some made file's content shows the data came through intact.
        // Folder entries are skipped above because they carry no data.
        const bool known = std::any_of(files.begin(), files.end(), [&](const QString& name) {
            return sha256(name.toUtf8()) == digest;
        });
        QVERIFY2(known, qPrintable(object[QLatin1String("name")].toString()));
    }
    // A second, independent reader must also accept the archive.
    QVERIFY2(unzipTestPasses(archive, &problem), qPrintable(problem));
}

/*
 * Checks how zip reads NUL-separated file names through --files0-from, either from standard input
 * or from a list file, by running it as a process and reading the archive back. Each case writes
 * its files under the row's temporary folder and feeds the list. It then compares the exit code
 * and standard error, and on success the entry names in order. A failed run must leave neither the
 * archive nor temporary files behind.
 */
#include "zipfixture.h"
#include "ziptest.h"

#include <QFile>
#include <QJsonObject>
#include <QtTest>

using namespace zipfixture;

void ZipTest::namesFromStandardInput()
{
    // 20,000 paths of about 170 characters: 3.4 MB, more than Linux lets a command line
    // hold (2 MB in all), so they can only come through standard input.
    constexpr int Count = 20000;
    // Each name is "NNNNN-" (6 characters), 135 padding characters and ".txt" (4), so 145
    // characters before the folder part of the path is added.
    const QString padding(135, QLatin1Char('x'));
    QByteArray list;
    QStringList expected;
    for (int i = 0; i < Count; ++i) {
        const QString name =
            QStringLiteral("%1-%2.txt").arg(i, 5, 10, QLatin1Char('0')).arg(padding);
        // Files are spread over 20 subfolders, but expected holds bare names, so only the final
        // component becomes the entry name.
        const QString file = path(QStringLiteral("in/%1/").arg(i % 20) + name);
        // The content is the five-digit number, so entry i must hash to sha256 of
        // expected[i].left(5).
        writeFile(file, name.left(5).toUtf8());
        // Every path, the last one included, ends in a NUL.
        list += QFile::encodeName(file) + '\0';
        expected << name;
    }
    // 3 << 20 is 3,145,728 bytes; the second check keeps the average path at 165 bytes or more.
    QVERIFY(list.size() > 3 << 20);
    QVERIFY(list.size() / Count >= 165);

    const QString archive = path(QStringLiteral("Files.zip"));
    const Run run = runZipWithInput({QStringLiteral("--files0-from=-"), archive}, list);
    QCOMPARE(run.standardError, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QString problem;
    const QJsonArray entries = inspectArchive(archive, &problem);
    QVERIFY2(!entries.isEmpty(), qPrintable(problem));
    QCOMPARE(entryNames(entries), expected);
    // Samples every 997th entry: indices 0, 997, ... 19940, which makes 21 checks.
    for (int i = 0; i < Count; i += 997)
        QCOMPARE(entries[i].toObject()[QLatin1String("sha256")].toString(),
                 sha256(expected[i].left(5).toUtf8()));
    QVERIFY2(unzipTestPasses(archive, &problem), qPrintable(problem));
}

void ZipTest::nameListForms_data()
{
    // The names are of files in the test's folder "in"; "@" in the list stands for NUL.
    QTest::addColumn<QStringList>("arguments"); // after the archive; "LIST" is the list file
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("message");

    // Newlines inside names are accepted from the list and appear as underscores in the entry
    // names.
    QTest::newRow("names with newlines")
        << QStringList{} << QByteArray("line\none.txt@two\nlines\n.txt@") << 0
        << QStringList{"line_one.txt", "two_lines_.txt"} << QString();
    QTest::newRow("last name without its NUL") << QStringList{} << QByteArray("a.txt@b.txt") << 0
                                               << QStringList{"a.txt", "b.txt"} << QString();
    QTest::newRow("after the files named, in list order")
        << QStringList{"c.txt"} << QByteArray("b.txt@a.txt@") << 0
        << QStringList{"c.txt", "b.txt", "a.txt"} << QString();
    QTest::newRow("names that look like options") << QStringList{} << QByteArray("-v@--help@") << 0
                                                  << QStringList{"-v", "--help"} << QString();
    QTest::newRow("from a file") << QStringList{"--files0-from=LIST"} << QByteArray("a.txt@") << 0
                                 << QStringList{"a.txt"} << QString();
    QTest::newRow("empty list and files named")
        << QStringList{"a.txt"} << QByteArray() << 0 << QStringList{"a.txt"} << QString();
    QTest::newRow("empty list, nothing else")
        << QStringList{} << QByteArray() << 12 << QStringList{} << "zip: nothing to do: ";
    // Names are counted from 1, so the empty second name is reported as name 2 and no archive
    // results.
    QTest::newRow("empty name between two")
        << QStringList{} << QByteArray("a.txt@@b.txt@") << 16 << QStringList{}
        << "zip: file name 2 in standard input is empty";
    QTest::newRow("list of a single NUL")
        << QStringList{"a.txt"} << QByteArray("@") << 16 << QStringList{}
        << "zip: file name 1 in standard input is empty";
    QTest::newRow("missing file in the list")
        << QStringList{} << QByteArray("a.txt@gone.txt@") << 18 << QStringList{}
        << "zip: cannot read \"gone.txt\": No such file or directory";
}

void ZipTest::nameListForms()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, list);
    QFETCH(int, exitCode);
    QFETCH(QStringList, entries);
    QFETCH(QString, message);

    // Every row gets the same files, each holding its own name, so a list can refer to names with
    // newlines or leading dashes.
    for (const char* name :
         {"a.txt", "b.txt", "c.txt", "line\none.txt", "two\nlines\n.txt", "-v", "--help"})
        writeFile(path(QStringLiteral("in/") + QString::fromUtf8(name)), name);
    // Relative names in the list resolve against this folder.
    QDir::setCurrent(path(QStringLiteral("in")));
    list.replace('@', '\0');
    const QString listFile = path(QStringLiteral("names.list"));
    // The list file is written for every row, but only rows using LIST name it.
    writeFile(listFile, list);

    const QString archive = path(QStringLiteral("Files.zip"));
    QStringList command;
    // --files0-from=- is added unless the row names the list file itself; the list is passed on
    // standard input either way.
    if (!arguments.contains(QStringLiteral("--files0-from=LIST")))
        command << QStringLiteral("--files0-from=-");
    command << archive;
    for (const QString& argument : arguments)
        command << QString(argument).replace(QStringLiteral("LIST"), listFile);
    const Run run = runZipWithInput(command, list);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode != 0) {
        // The expected message is matched as a prefix, so only its start is fixed by the data.
        QVERIFY2(QString::fromUtf8(run.standardError).startsWith(message),
                 run.standardError.constData());
        // A failed run must leave no archive, nor any temporary file anywhere in the test folder.
        QVERIFY(!QFile::exists(archive));
        QCOMPARE(leftoverTemporaries(path({})), QStringList());
        return;
    }
    QCOMPARE(run.standardError, QByteArray());
    QString problem;
    const QJsonArray read = inspectArchive(archive, &problem);
    QVERIFY2(!read.isEmpty(), qPrintable(problem));
    QCOMPARE(entryNames(read), entries);
}

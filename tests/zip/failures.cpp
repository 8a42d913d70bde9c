/*
 * Drives zip through failures and interrupted runs and checks that none of them leaves an archive,
 * a part or a temporary file behind. failureLeavesNothing lays out a fixed set of inputs in the
 * test's temporary folder. It runs a copy of the program under one of three child setups, then
 * compares the exit code, the whole of standard error and what remains on disk. startLongRun feeds
 * an 8 GiB sparse file, so a run is still going once its temporary file appears.
 * terminatedRunLeavesNothing stops such a run with SIGTERM, while staleTemporaryIsRemoved kills it
 * outright and checks that the next run for the same archive clears what the dead one left.
 */
#include "zipfixture.h"
#include "ziptest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zipfixture;

namespace {

// How the child process is prepared before the program runs; the value is stored as an int in the
// test data and cast back.
enum class Child
{
    AsIs,
    AsNobody,
    FileSizeLimit
};

std::function<void()> childSetup(Child child)
{
    switch (child) {
    case Child::AsNobody:
        // Root may read everything: a permission failure needs an ordinary user.
        return [] {
            // Group first, then user, since after giving up the user id the process could not
            // change its group. Exit code 99 marks a failed switch and makes the exit code check
            // fail.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        };
    case Child::FileSizeLimit:
        return [] {
            // A soft and hard limit of 1 MiB on file size; the 3 MiB of noise.bin cannot fit, so
            // writing the archive fails with "File too large".
            const rlimit limit{1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
    case Child::AsIs:
        break;
    }
    return {};
}

} // namespace

bool ZipTest::startLongRun(QProcess& zip, const QString& archive, const QStringList& options,
                           const QStringList& files)
{
    // Zeros in a sparse file: made at once, and long enough to read that the run can be
    // stopped half-way, once its temporary file is there.
    QFile sparse(path(QStringLiteral("zeros.img")));
    if (!sparse.open(QIODevice::WriteOnly) || !sparse.resize(qint64(8) << 30))
        return false;
    sparse.close();
    zip.start(zipProgram(),
              options + QStringList{archive} + files + QStringList{sparse.fileName()});
    QDeadlineTimer deadline(20000);
    // Polls every 10 ms for up to 20 s and also stops if zip ends first; the result is then
    // whether a temporary appeared at all.
    while (leftoverTemporaries(path({})).isEmpty() && zip.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        QTest::qWait(10);
    return !leftoverTemporaries(path({})).isEmpty();
}

void ZipTest::failureLeavesNothing_data()
{
    // In the message, %1 stands for the last input, %2 for the archive, %3 for the folder
    // "out"; options and inputs come before and after the archive.
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("child");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QStringList none;
    QTest::newRow("missing file") << "out/Files.zip" << none << QStringList{"missing.txt"}
                                  << int(Child::AsIs) << 18
                                  << "zip: cannot read \"%1\": No such file or directory";
    QTest::newRow("unreadable file")
        << "out/Files.zip" << none << QStringList{"secret.txt"} << int(Child::AsNobody) << 18
        << "zip: cannot read \"%1\": Permission denied";
    const QString madeWhenRead = "zip: cannot read \"%1\": it is not a stored file: the system "
                                 "makes its content as it is read (/proc, /sys)";
    QTest::newRow("file of /proc") << "out/Files.zip" << none << QStringList{"/proc/self/status"}
                                   << int(Child::AsIs) << 18 << madeWhenRead;
    // tree holds a.txt and a FIFO named pipe. The folder and a.txt pass, and the message names
    // tree/pipe.
    QTest::newRow("neither file nor folder")
        << "out/Files.zip" << none << QStringList{"tree"} << int(Child::AsIs) << 18
        << "zip: cannot read \"%1/pipe\": it is neither a regular file nor a folder";
    QTest::newRow("write failure")
        << "out/Files.zip" << none << QStringList{"noise.bin"} << int(Child::FileSizeLimit) << 14
        << "zip: cannot write \"%2\": File too large";
    QTest::newRow("archive in a missing folder")
        << "nowhere/Files.zip" << none << QStringList{"note.txt"} << int(Child::AsIs) << 15
        << "zip: cannot create \"%2\": No such file or directory";
    QTest::newRow("archive is a folder")
        << "out" << none << QStringList{"note.txt"} << int(Child::AsIs) << 15
        << "zip: cannot create \"%2\": Is a directory";

    // Parts: the failure comes once some parts are complete.
    const QStringList parts = {"--max-size", "150000"};
    // Each input is 100,000 random bytes against a 150,000-byte limit, so, as the last row's
    // message shows, they make three parts named like "Files (part 2 of 3).zip".
    const QStringList threeParts = {"part1.bin", "part2.bin", "part3.bin"};
    QTest::newRow("parts, missing file")
        << "out/Files.zip" << parts << threeParts + QStringList{"missing.txt"} << int(Child::AsIs)
        << 18 << "zip: cannot read \"%1\": No such file or directory";
    QTest::newRow("parts, unreadable file")
        << "out/Files.zip" << parts << threeParts + QStringList{"secret.txt"}
        << int(Child::AsNobody) << 18 << "zip: cannot read \"%1\": Permission denied";
    QTest::newRow("parts, file of /proc")
        << "out/Files.zip" << parts << threeParts + QStringList{"/proc/self/status"}
        << int(Child::AsIs) << 18 << madeWhenRead;
    QTest::newRow("parts, write failure")
        << "out/Files.zip" << parts << threeParts + QStringList{"noise.bin"}
        << int(Child::FileSizeLimit) << 14 << "zip: cannot write \"%2\": File too large";
    // A folder already sits at the second part's name, made in failureLeavesNothing, so writing
    // that part fails with exit code 14.
    QTest::newRow("parts, a part's name is a folder")
        << "out/Files.zip" << parts << threeParts << int(Child::AsIs) << 14
        << "zip: cannot write \"%3/Files (part 2 of 3).zip\": Is a directory";
}

void ZipTest::failureLeavesNothing()
{
    QFETCH(QString, archive);
    QFETCH(QStringList, options);
    QFETCH(QStringList, inputs);
    QFETCH(int, child);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // out is made readable and writable by everyone, so a child running as user 65534 can create
    // files in it.
    const QString out = path(QStringLiteral("out"));
    makeFolder(out);
    ::chmod(QFile::encodeName(out).constData(), 0777);
    writeFile(path(QStringLiteral("note.txt")), "note");
    // secret.txt gets mode 0 just after, so only a child that is not root fails to read it.
    writeFile(path(QStringLiteral("secret.txt")), "secret");
    ::chmod(QFile::encodeName(path(QStringLiteral("secret.txt"))).constData(), 0);
    writeFile(path(QStringLiteral("noise.bin")), randomBytes(3 << 20, 3));
    // Part files get mode 0644 so the switched-user child can still read them; only secret.txt is
    // meant to fail.
    for (int k = 1; k <= 3; ++k) {
        const QString part = path(QStringLiteral("part%1.bin").arg(k));
        writeFile(part, randomBytes(100000, quint32(k)));
        ::chmod(QFile::encodeName(part).constData(), 0644);
    }
    writeFile(path(QStringLiteral("tree/a.txt")), "a");
    ::mkfifo(QFile::encodeName(path(QStringLiteral("tree/pipe"))).constData(), 0600);
    makeFolder(path(QStringLiteral("out/Files (part 2 of 3).zip")));
    // The temporary folder itself is private to root.
    ::chmod(QFile::encodeName(path({})).constData(), 0755);

    const QString archivePath = path(archive);
    QStringList inputPaths;
    for (const QString& input : inputs)
        inputPaths << (input.startsWith('/') ? input : path(input));
    // True only for the row whose archive is the folder out. That folder must still exist after
    // the failed run, and every other archive path must stay absent.
    const bool archiveExisted = QFileInfo::exists(archivePath);
    // A copy of the program in the open temporary folder: the build folder may be closed
    // to an ordinary user.
    const QString program = path(QStringLiteral("zip"));
    QVERIFY(QFile::copy(zipProgram(), program));
    const Run run =
        runZip(options + QStringList{archivePath} + inputPaths, childSetup(Child(child)), program);

    QCOMPARE(run.exitCode, exitCode);
    // The placeholders are replaced with full paths and a newline is added. Standard error must
    // equal this one line exactly, and standard output must stay empty.
    const QString expected = QString(message)
                                 .replace("%1", inputPaths.back())
                                 .replace("%2", archivePath)
                                 .replace("%3", out) +
                             '\n';
    QCOMPARE(QString::fromUtf8(run.standardError), expected);
    QCOMPARE(run.standardOutput, QByteArray());
    QCOMPARE(QFileInfo::exists(archivePath), archiveExisted);
    // Lists files only, so the folder placed at the part-2 name does not count; no finished part
    // may remain.
    QCOMPARE(QDir(out).entryList({QStringLiteral("Files (part *")}, QDir::Files), QStringList());
    QCOMPARE(leftoverTemporaries(out), QStringList());
    QCOMPARE(leftoverTemporaries(path({})), QStringList());
}

void ZipTest::terminatedRunLeavesNothing_data()
{
    QTest::addColumn<bool>("parts");
    QTest::newRow("one archive") << false;
    QTest::newRow("parts") << true;
}

void ZipTest::terminatedRunLeavesNothing()
{
    QFETCH(bool, parts);
    const QString archive = path(QStringLiteral("Files.zip"));
    QStringList options, files;
    if (parts) {
        // Two finished parts and the large file waiting for the third.
        options << QStringLiteral("--max-size") << QStringLiteral("150000");
        for (int k = 1; k <= 2; ++k) {
            files << path(QStringLiteral("part%1.bin").arg(k));
            writeFile(files.back(), randomBytes(100000, quint32(k)));
        }
    }
    QProcess zip;
    QVERIFY(startLongRun(zip, archive, options, files));
    if (parts) {
        QDeadlineTimer deadline(20000);
        // Waits up to 20 s until three temporaries exist, so the signal comes while the finished
        // parts are still temporary.
        while (leftoverTemporaries(path({})).size() < 3 && !deadline.hasExpired())
            QTest::qWait(10);
        QCOMPARE(leftoverTemporaries(path({})).size(), 3);
    }
    ::kill(pid_t(zip.processId()), SIGTERM);
    QVERIFY(zip.waitForFinished(20000));
    // QProcess reports CrashExit for a process ended by a signal; the checks after it still
    // require the archive, the parts and the temporaries all to be gone.
    QCOMPARE(zip.exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFile::exists(archive));
    QCOMPARE(QDir(path({})).entryList({QStringLiteral("Files (part *")}), QStringList());
    QCOMPARE(leftoverTemporaries(path({})), QStringList());
}

void ZipTest::staleTemporaryIsRemoved()
{
    // Killed outright, the run cannot clean up after itself...
    const QString archive = path(QStringLiteral("Files.zip"));
    QProcess zip;
    QVERIFY(startLongRun(zip, archive));
    const qint64 deadProcess = zip.processId();
    // SIGKILL leaves no chance for cleanup, so exactly one temporary must remain, as checked just
    // below.
    zip.kill();
    QVERIFY(zip.waitForFinished(20000));
    QCOMPARE(leftoverTemporaries(path({})).size(), 1);
    QVERIFY(!QFile::exists(archive));
    // A further part that run would have written, and a file of someone else.
    const QString deadPart = path(QStringLiteral(".Files.zip.%1-2.part").arg(deadProcess));
    // Same dead id but with "-x" in place of a part number; the final check expects this one to
    // survive the next run.
    const QString foreign = path(QStringLiteral(".Files.zip.%1-x.part").arg(deadProcess));
    writeFile(deadPart, "part");
    writeFile(foreign, "not ours");

    // ...so the next run for the same archive does.
    writeFile(path(QStringLiteral("note.txt")), "note");
    QCOMPARE(runZip({archive, path(QStringLiteral("note.txt"))}).exitCode, 0);
    QVERIFY(QFile::exists(archive));
    QCOMPARE(leftoverTemporaries(path({})), QStringList{QFileInfo(foreign).fileName()});
}

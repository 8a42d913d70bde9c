#include "zipfixture.h"
#include "ziptest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zipfixture;

namespace {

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
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        };
    case Child::FileSizeLimit:
        return [] {
            const rlimit limit{1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
    case Child::AsIs:
        break;
    }
    return {};
}

} // namespace

bool ZipTest::startLongRun(QProcess& zip, const QString& archive)
{
    // Zeros in a sparse file: made at once, and long enough to read that the run can be
    // stopped half-way, once its temporary file is there.
    QFile sparse(path(QStringLiteral("zeros.img")));
    if (!sparse.open(QIODevice::WriteOnly) || !sparse.resize(qint64(8) << 30))
        return false;
    sparse.close();
    zip.start(zipProgram(), {archive, sparse.fileName()});
    QDeadlineTimer deadline(20000);
    while (leftoverTemporaries(path({})).isEmpty() && zip.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        QTest::qWait(10);
    return !leftoverTemporaries(path({})).isEmpty();
}

void ZipTest::failureLeavesNothing_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("child");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << "out/Files.zip"
                                  << "missing.txt" << int(Child::AsIs) << 18
                                  << "zip: cannot read \"%1\": No such file or directory";
    QTest::newRow("unreadable file") << "out/Files.zip"
                                     << "secret.txt" << int(Child::AsNobody) << 18
                                     << "zip: cannot read \"%1\": Permission denied";
    QTest::newRow("file that grows while read") << "out/Files.zip"
                                                << "/proc/self/status" << int(Child::AsIs) << 18
                                                << "zip: cannot read \"%1\": it changed size "
                                                   "while it was being read";
    QTest::newRow("neither file nor folder") << "out/Files.zip"
                                             << "tree" << int(Child::AsIs) << 18
                                             << "zip: cannot read \"%1/pipe\": it is neither a "
                                                "regular file nor a folder";
    QTest::newRow("write failure") << "out/Files.zip"
                                   << "noise.bin" << int(Child::FileSizeLimit) << 14
                                   << "zip: cannot write \"%2\": File too large";
    QTest::newRow("archive in a missing folder") << "nowhere/Files.zip"
                                                 << "note.txt" << int(Child::AsIs) << 15
                                                 << "zip: cannot create \"%2\": No such file or "
                                                    "directory";
    QTest::newRow("archive is a folder")
        << "out"
        << "note.txt" << int(Child::AsIs) << 15 << "zip: cannot create \"%2\": Is a directory";
}

void ZipTest::failureLeavesNothing()
{
    QFETCH(QString, archive);
    QFETCH(QString, input);
    QFETCH(int, child);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    makeFolder(path(QStringLiteral("out")));
    ::chmod(QFile::encodeName(path(QStringLiteral("out"))).constData(), 0777);
    writeFile(path(QStringLiteral("note.txt")), "note");
    writeFile(path(QStringLiteral("secret.txt")), "secret");
    ::chmod(QFile::encodeName(path(QStringLiteral("secret.txt"))).constData(), 0);
    writeFile(path(QStringLiteral("noise.bin")), randomBytes(3 << 20, 3));
    writeFile(path(QStringLiteral("tree/a.txt")), "a");
    ::mkfifo(QFile::encodeName(path(QStringLiteral("tree/pipe"))).constData(), 0600);
    // The temporary folder itself is private to root.
    ::chmod(QFile::encodeName(path({})).constData(), 0755);

    const QString archivePath = path(archive);
    const QString inputPath = input.startsWith('/') ? input : path(input);
    const bool archiveExisted = QFileInfo::exists(archivePath);
    // A copy of the program in the open temporary folder: the build folder may be closed
    // to an ordinary user.
    const QString program = path(QStringLiteral("zip"));
    QVERIFY(QFile::copy(zipProgram(), program));
    const Run run = runZip({archivePath, inputPath}, childSetup(Child(child)), program);

    QCOMPARE(run.exitCode, exitCode);
    const QString expected =
        QString(message).replace("%1", inputPath).replace("%2", archivePath) + '\n';
    QCOMPARE(QString::fromUtf8(run.standardError), expected);
    QCOMPARE(QFileInfo::exists(archivePath), archiveExisted);
    QCOMPARE(leftoverTemporaries(path(QStringLiteral("out"))), QStringList());
    QCOMPARE(leftoverTemporaries(path({})), QStringList());
}

void ZipTest::terminatedRunLeavesNothing()
{
    const QString archive = path(QStringLiteral("Files.zip"));
    QProcess zip;
    QVERIFY(startLongRun(zip, archive));
    ::kill(pid_t(zip.processId()), SIGTERM);
    QVERIFY(zip.waitForFinished(20000));
    QCOMPARE(zip.exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFile::exists(archive));
    QCOMPARE(leftoverTemporaries(path({})), QStringList());
}

void ZipTest::staleTemporaryIsRemoved()
{
    // Killed outright, the run cannot clean up after itself...
    const QString archive = path(QStringLiteral("Files.zip"));
    QProcess zip;
    QVERIFY(startLongRun(zip, archive));
    zip.kill();
    QVERIFY(zip.waitForFinished(20000));
    QCOMPARE(leftoverTemporaries(path({})).size(), 1);
    QVERIFY(!QFile::exists(archive));

    // ...so the next run for the same archive does.
    writeFile(path(QStringLiteral("note.txt")), "note");
    QCOMPARE(runZip({archive, path(QStringLiteral("note.txt"))}).exitCode, 0);
    QVERIFY(QFile::exists(archive));
    QCOMPARE(leftoverTemporaries(path({})), QStringList());
}

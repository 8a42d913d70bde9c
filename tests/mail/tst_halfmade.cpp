/*
 * Tests that a run never leaves a partial message or a stray file, and that leftovers are cleared.
 * The cases are a drafts folder that fills or turns read-only, a full temporary folder, files
 * abandoned by ended processes, a run that stages one shared archive copy for all its recipients,
 * and the ways SharedCopy::make copies a file. The helpers make incompressible data, list
 * non-message files, hold flock locks from a separate python3 process, and redirect XDG_DATA_HOME
 * while they live. Each test sets the dialogs it expects before start() or createApplication(),
 * then checks the dialogs shown and the files left on disk.
 */
#include "failure.h"
#include "listview.h"
#include "mailfixture.h"
#include "mailprogram.h"
#include "outgoingfolder.h"
#include "runningwindow.h"
#include "sharedcopy.h"
#include "tst_mail.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

namespace {
// The files in folder, hidden ones too, that are not complete messages.
QStringList leftovers(const QString& folder)
{
    // Hidden is needed so dot-files such as ".part" drafts are listed, and NoDotAndDotDot keeps
    // "." and ".." out.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Only visible ".eml" files count as complete. For example "a.eml" is dropped, while ".a.eml"
    // and "x.part" stay as leftovers.
    names.removeIf([](const QString& name) { return name.endsWith(".eml") && name[0] != '.'; });
    return names;
}

// The fixed seed 7 gives the same bytes on every run, and random bytes keep the data from
// shrinking when compressed.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    // Fills size/4 32-bit words. Both sizes used here, 409600 and 100000, are multiples of 4, so
    // every byte is written.
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Holds flock locks on paths, as a running process of the program would.
struct LockHolder
{
    explicit LockHolder(const QStringList& paths)
    {
        // The script opens each path given as an argument, takes an exclusive flock on it, prints
        // "held" and then sleeps 60 seconds. The locks therefore last for the rest of the test.
        process.start("python3", QStringList{"-c", "import fcntl, os, sys, time\n"
                                                   "for p in sys.argv[1:]:\n"
                                                   "    fcntl.flock(os.open(p, os.O_RDONLY), "
                                                   "fcntl.LOCK_EX)\n"
                                                   "print('held', flush=True)\n"
                                                   "time.sleep(60)\n"} +
                                     paths);
        // Waits up to 10 seconds for "held", so the locks are in place before the constructor
        // returns.
        process.waitForReadyRead(10000);
    }
    ~LockHolder()
    {
        // Ending the process releases its locks. Waiting for it to finish makes sure they are gone
        // before the next test.
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
};

// Points the user's data folder (where staged copies go) elsewhere while it lives.
struct DataFolder
{
    // The previous value is kept so that the destructor can put it back.
    explicit DataFolder(const QString& folder) : m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
    }
    ~DataFolder() { qputenv("XDG_DATA_HOME", m_old); }

private:
    QByteArray m_old;
};
} // namespace

void NothingHalfMadeTest::draftsFolderFails_data()
{
    QTest::addColumn<bool>("readOnly");
    // made is how many of the three messages should exist afterwards, and reason is the system
    // error text that every failure report must contain.
    QTest::addColumn<int>("made");
    QTest::addColumn<QString>("reason");
    QTest::newRow("drafts folder full") << false << 1 << "No space left on device";
    QTest::newRow("drafts folder read-only") << true << 0 << "Read-only file system";
}

void NothingHalfMadeTest::draftsFolderFails()
{
    QFETCH(bool, readOnly);
    QFETCH(int, made);
    QFETCH(QString, reason);
    RunningWindow w;
    // A 1 MB tmpfs over the drafts folder makes it fill up or turn read-only for real. The test is
    // skipped where mounting fails.
    TmpfsMount drafts(w.services.draftsFolder(), "1m");
    if (!drafts.isMounted())
        QSKIP("A tmpfs cannot be mounted here");
    // 400 KB that do not shrink: one message fits in the 1 MB, a second does not.
    const QString big = w.services.tempPath("files/big.bin");
    writeFile(big, randomBytes(400 * 1024));
    // big.bin joins the files the window already lists, which is why each message's attachments
    // are checked below to end in "big.bin".
    w.form.listView1()->append(big);
    if (readOnly)
        w.whenRunning(false, [&] { QVERIFY(drafts.makeReadOnly()); });
    // Read-only: each recipient's application object fails (the reason), and with it
    // every later step but the display, which is not tried without the attachment. Every
    // message failing alike, one plain message says why instead of a box for each.
    const int boxes = readOnly ? 0 : 2;
    for (int i = 0; i < boxes; ++i)
        w.services.dialogs.expectApplicationError();
    w.services.dialogs.expectMessage(QString());

    w.start();

    // allShown() fails if any expected dialog never appeared, and pendingDescription() names the
    // ones still waiting.
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    const auto& shown = w.services.dialogs.shown();
    const QString closing = shown.last().text;
    if (readOnly) {
        QCOMPARE(shown.size(), 1);
        QVERIFY2(closing.startsWith("None of the 3 messages was made: Cannot write to the drafts "
                                    "folder ") &&
                     closing.contains(reason),
                 qPrintable(closing));
    } else {
        const QString first = shown.at(0).text;
        // The first box is for Recipients.at(made), the first recipient whose message did not fit;
        // that is index 1 when one message was made.
        QVERIFY2(first.startsWith("For " + Recipients.at(made) + ": ") && first.contains(reason),
                 qPrintable(first));
        QVERIFY2(
            closing.startsWith(QString("Messages made: %1 of 3.\n\nNot made for:\n").arg(made)),
            qPrintable(closing));
        // Each recipient from index made up to 2 must be listed in the closing message with the
        // reason.
        for (int i = made; i < 3; ++i)
            QVERIFY2(closing.contains("For " + Recipients.at(i) + ": ") && closing.contains(reason),
                     qPrintable(closing));
    }
    // Every message that exists is whole, with its attachment; nothing else is left.
    QCOMPARE(w.messages().size(), made);
    for (const QString& message : w.messages())
        QVERIFY2(message.endsWith("one.txt+two.txt+big.bin"), qPrintable(message));
    // Neither a half-written ".part" file nor any other file may remain beside the whole messages.
    QCOMPARE(leftovers(w.services.draftsFolder()), QStringList());
}

// With TMPDIR pointing at a full tmpfs, the run still makes all three messages, and nothing
// besides the filler appears there.
void NothingHalfMadeTest::fullTemporaryFolderChangesNothing()
{
    RunningWindow w;
    TmpfsMount temporary(w.services.tempPath("tmp"), "1m");
    if (!temporary.isMounted())
        QSKIP("A tmpfs cannot be mounted here");
    temporary.fill();
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(w.services.tempPath("tmp")));
    w.services.dialogs.expectMessage("Done.");

    w.start();

    // TMPDIR is restored before any check, because a failing QVERIFY returns at once and would
    // skip the restore.
    qputenv("TMPDIR", oldTemporary);
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QStringList expected;
    for (const QString& to : Recipients)
        expected << RunningWindow::expected(to);
    QCOMPARE(w.messages(), expected);
    QCOMPARE(QDir(w.services.tempPath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"filler"});
}

void NothingHalfMadeTest::abandonedFilesAreRemovedAtStart()
{
    TestServices services;
    DataFolder data(services.tempPath("data"));
    const QString drafts = services.draftsFolder();
    const QString outgoing = OutgoingFolder::root();
    // The two drafts and the two copies below differ only in whether the LockHolder locks them,
    // which separates files of a live process from files of an ended one.
    const QString endedDraft = drafts + "/.parcelwick-draft-999999-1.part";
    const QString livingDraft = drafts + "/.parcelwick-draft-999998-1.part";
    const QString message = drafts + "/Parcelwick 20260101-000000-1.eml";
    const QString endedCopy = outgoing + "/20260101-000000-000-1";
    const QString livingCopy = outgoing + "/20260101-000000-000-2";
    const QString handedOver = outgoing + "/20260101-000000-000-3";
    QDir().mkpath(drafts);
    for (const QString& file : {endedDraft, livingDraft, message})
        writeFile(file, "From: x\r\n");
    for (const QString& folder : {endedCopy, livingCopy, handedOver}) {
        QDir().mkpath(folder);
        writeFile(folder + "/Files.zip", "PK");
        // The marker is written in the first two copy folders only. handedOver lacks it and must
        // survive even though nothing locks it.
        if (folder != handedOver)
            writeFile(folder + "/.not-handed-over", "");
    }
    // The locks are held until holder is destroyed when the function returns, so they last through
    // createApplication() and the checks.
    LockHolder holder({livingDraft, livingCopy});

    // Cleanup runs when the application is created. Only the unlocked draft part and the unlocked
    // marked copy may go.
    QVERIFY(services.mail->createApplication() != nullptr);

    QVERIFY(!QFileInfo::exists(endedDraft));
    QVERIFY(!QFileInfo::exists(endedCopy));
    for (const QString& kept : {livingDraft, message, livingCopy, handedOver})
        QVERIFY2(QFileInfo::exists(kept), qPrintable(kept));
}

void NothingHalfMadeTest::runSharesOneStagedCopy()
{
    RunningWindow w;
    DataFolder data(w.services.tempPath("data"));
    StandInPath path(w.services.tempPath("bin"));
    HomeFolder home(w.services.tempPath("home"));
    home.addEveryAccount();
    const QString record = w.services.tempPath("compose");
    path.addScript("thunderbird",
                   "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + QFile::encodeName(record) + "'\n");
    w.services.store->write(MailProgram::Section, MailProgram::ClientKey, "thunderbird");
    w.services.dialogs.expectMessage("Done.");

    w.start();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QStringList lines;
    // Polls the record until it holds three lines, one for each recipient.
    QTRY_COMPARE((lines =
                      [&] {
                          QFile file(record);
                          file.open(QIODevice::ReadOnly);
                          return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
                      }())
                     .size(),
                 3);
    QSet<QString> attachments;
    for (const QString& line : lines)
        attachments << QUrl::fromPercentEncoding(line.section("attachment=", 1).toLatin1());
    QCOMPARE(attachments.size(), 1);
    const QString staged = QUrl(*attachments.begin()).toLocalFile();
    QVERIFY2(staged.startsWith(OutgoingFolder::root() + "/"), qPrintable(staged));
    QCOMPARE(QDir(OutgoingFolder::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // Hidden files are listed too, so the archive must be the only file in its staged folder.
    QCOMPARE(QDir(QFileInfo(staged).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"Files.zip"});

    // A mail program that cannot be started leaves no copy behind.
    path.addScript("thunderbird", "#!/nonexistent/interpreter\n");
    // A program whose interpreter is missing cannot be started, so this second run makes none of
    // the three messages.
    w.services.dialogs.expectMessage(QString());
    w.start();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QVERIFY(w.services.dialogs.shown().last().text.startsWith("None of the 3 messages was made: "));
    // Still one folder, the first run's copy, so the failed run staged nothing that stayed behind.
    QCOMPARE(QDir(OutgoingFolder::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

void NothingHalfMadeTest::sharedCopyKinds_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("same file system") << "same";
    QTest::newRow("held file, source deleted") << "deleted";
    QTest::newRow("other file system") << "other";
}

void NothingHalfMadeTest::sharedCopyKinds()
{
    QFETCH(QString, where);
    TestServices services;
    const QString source = services.tempPath("Files.zip");
    const QByteArray content = randomBytes(100000);
    writeFile(source, content);
    QFile held(source);
    QVERIFY(held.open(QIODevice::ReadOnly));
    QString from = source;
    QString target = services.tempPath("copy.zip");
    std::unique_ptr<TmpfsMount> other;
    if (where == "deleted") {
        // Once the source is removed, its data is reachable only through the open descriptor's
        // /proc path, and make() is expected not to hard-link it.
        from = QString("/proc/self/fd/%1").arg(held.handle());
        QFile::remove(source);
    } else if (where == "other") {
        other = std::make_unique<TmpfsMount>(services.tempPath("other"), "1m");
        if (!other->isMounted())
            QSKIP("A tmpfs cannot be mounted here");
        target = services.tempPath("other/copy.zip");
    }

    const SharedCopy::Kind kind = SharedCopy::make(from, target);

    // The target's inode is compared with the held file's. fstat works on the open descriptor even
    // after the source is deleted.
    struct stat made = {}, original = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &made), 0);
    QCOMPARE(::fstat(held.handle(), &original), 0);
    if (where == "same") {
        QCOMPARE(int(kind), int(SharedCopy::Kind::HardLink));
        QCOMPARE(made.st_ino, original.st_ino);
    } else {
        QVERIFY(kind != SharedCopy::Kind::HardLink);
        // A different inode or a different device shows that the target is a copy of its own, not
        // a link.
        QVERIFY(made.st_ino != original.st_ino || made.st_dev != original.st_dev);
    }
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), content);
    // A second make() onto an existing target must throw Failure instead of overwriting it.
    QVERIFY_THROWS_EXCEPTION(Failure, SharedCopy::make(from, target)); // never replaces
}

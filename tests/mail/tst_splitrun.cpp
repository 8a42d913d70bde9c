/*
 * Tests the splitting of the attachment archive over several messages when the estimated message
 * exceeds MessageLimitMB, and the question asked before a run opens more messages than
 * ConfirmAbove allows. Each test fills a ComposeWindow with files, recipients and Mail settings,
 * queues the dialogs it expects, clicks, and then reads the drafts back as Composed records sorted
 * by recipient and subject. Seeded random file contents keep sizes repeatable and hard to
 * compress. Also covered: how ArchiveParts reads the archiver's output, failures that must leave
 * no part behind, a file list too long for a command line, and a stop in the middle of a
 * recipient's parts.
 */
#include "archiveparts.h"
#include "composewindow.h"
#include "currentrun.h"
#include "listview.h"
#include "mailfixture.h"
#include "messagesize.h"
#include "procedure.h"
#include "progressbar.h"
#include "runandwait.h"
#include "tst_mail.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
using Answer = Dialogs::Answer;

// Keys of the Mail section of the settings file, as the expected messages name them.
const QString Limit = QStringLiteral("MessageLimitMB");
const QString ConfirmAbove = QStringLiteral("ConfirmAbove");
// 50,000 bytes: after the headers, about 30 KB of archive per message.
const QString SmallLimit = QStringLiteral("0.05");
constexpr qint64 SmallLimitBytes = 50000;

// A fixed seed gives the same bytes on every run; only the low byte of each 32-bit value is kept.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.generate() & 0xff);
    return bytes;
}

// Five files of 12,000 random bytes: two fit a part, so they make three parts.
QMap<QString, QByteArray> addFiveFiles(ComposeWindow& w)
{
    QMap<QString, QByteArray> files;
    for (int i = 1; i <= 5; ++i) {
        const QString name = QStringLiteral("file %1.bin").arg(i);
        // Seeds 1 to 5 give every file different contents, so the unpacked entries can be told
        // apart.
        files[name] = randomBytes(12000, i);
        w.addFile(name, files[name]);
    }
    return files;
}

void addRecipients(ComposeWindow& w, const QStringList& addresses)
{
    for (const QString& address : addresses)
        w.form.listView2()->append(address);
}

// bytes is the size of the message file on disk; entries maps each entry name of the first
// attachment's zip to its content.
struct Composed
{
    QString to, subject, attachment;
    qint64 bytes = 0;
    QMap<QString, QByteArray> entries;
};

QList<Composed> composedMessages(ComposeWindow& w)
{
    const QStringList files = messageFiles(w.services.draftsFolder());
    QList<Composed> messages;
    // readMessages is taken to return messages in the order of files, so files.at(i) gives the
    // size of read.at(i).
    const QJsonArray read = readMessages(files);
    for (int i = 0; i < read.size(); ++i) {
        const QJsonObject message = read.at(i).toObject();
        Composed composed{message["to"].toString(),
                          message["subject"].toString(),
                          {},
                          QFileInfo(files.at(i)).size(),
                          {}};
        const QJsonObject zip = message["attachments"].toArray().at(0).toObject();
        composed.attachment = zip["filename"].toString();
        for (const QJsonValue& entry : zip["zipEntries"].toArray())
            composed.entries[entry.toObject()["name"].toString()] =
                entry.toObject()["content"].toString().toLatin1();
        messages << composed;
    }
    // By recipient, then by part.
    std::sort(messages.begin(), messages.end(), [](const Composed& a, const Composed& b) {
        // Plain string comparison of address, then subject: the part suffixes put a recipient's
        // parts 1, 2 and 3 in order.
        return std::tie(a.to, a.subject) < std::tie(b.to, b.subject);
    });
    return messages;
}

// The names of the entries of each zip file, as Python's zipfile reads them.
QList<QStringList> zipEntryNames(const QStringList& zipFiles)
{
    // Prints one line per zip, in argument order, with names joined by '|'; an archive with no
    // entries gives an empty line, which SkipEmptyParts drops, so the list would then be shorter
    // than zipFiles.
    QProcess python;
    python.start("python3",
                 QStringList{"-c", "import sys, zipfile\n"
                                   "for f in sys.argv[1:]:\n"
                                   "    print('|'.join(zipfile.ZipFile(f).namelist()))\n"} +
                     zipFiles);
    python.waitForFinished(60000);
    QList<QStringList> names;
    for (const QString& line :
         QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << line.split('|');
    return names;
}

void verifyAllShown(ComposeWindow& w)
{
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
}
} // namespace

// Rows: Yes makes 3 parts per recipient, No sends the whole archive, Cancel composes nothing; a
// limit of 0, an unset limit and the unreadable "big" (after its notice, using the 20 MB default)
// all ask nothing and send one message.
void SplitRunTest::sizeQuestion_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<int>("partsPerRecipient");

    QTest::newRow("Yes splits") << SmallLimit << int(Answer::Yes) << 3;
    QTest::newRow("No sends the whole archive") << SmallLimit << int(Answer::No) << 1;
    QTest::newRow("Cancel composes nothing") << SmallLimit << int(Answer::Cancel) << 0;
    QTest::newRow("limit 0 never asks") << "0" << -1 << 1;
    QTest::newRow("within the default limit") << "" << -1 << 1;
    QTest::newRow("a bad value counts as the default") << "big" << -1 << 1;
}

void SplitRunTest::sizeQuestion()
{
    QFETCH(QString, limit);
    QFETCH(int, answer);
    QFETCH(int, partsPerRecipient);

    ComposeWindow w;
    const QMap<QString, QByteArray> files = addFiveFiles(w);
    const QStringList recipients = {"ann@example.org", "bob@example.net"};
    addRecipients(w, recipients);
    w.form.text2()->setText(QStringLiteral("Photos"));
    // An empty limit leaves the setting unwritten, so the default applies.
    if (!limit.isEmpty())
        w.setMailSetting(Limit, limit);
    if (limit == "big")
        w.services.dialogs.expectMessage(
            "The setting MessageLimitMB=big in section [Mail] of the settings file " +
            w.services.settingsFile() +
            " is not understood, so the default limit of 20 MB is "
            "used. Write a number of megabytes with a point for "
            "decimals, such as 10 or 2.5; 0 turns the check off.");
    if (answer >= 0)
        w.services.dialogs.expectYesNoCancel(QString(), Answer(answer));
    if (partsPerRecipient > 0)
        w.services.dialogs.expectMessage(QStringLiteral("Done."));

    // Records each caption the progress bar shows during the run, for the checks at the end.
    BarRecorder recorder(*w.form.progressBar1());
    w.click();

    verifyAllShown(w);
    if (answer >= 0) {
        const QString question = w.services.dialogs.shown().at(0).text;
        // Five files of 12 KB in base64, and the headers.
        const auto size =
            QRegularExpression("about (\\d+) KB, over the limit of 50 KB").match(question);
        QVERIFY2(size.hasMatch(), qPrintable(question));
        QVERIFY2(size.captured(1).toInt() > 82 && size.captured(1).toInt() < 95,
                 qPrintable(question));
        QVERIFY2(question.contains("into 3 archives"), qPrintable(question));
    }
    w.verifyReset();
    QCOMPARE(w.leftBehind(), QStringList());

    const QList<Composed> messages = composedMessages(w);
    QCOMPARE(messages.size(), recipients.size() * partsPerRecipient);
    // Since messages are sorted, recipient r's parts sit at r * partsPerRecipient + part - 1; each
    // must carry the right suffix, stay under 50,000 bytes when split, and share no entry with
    // another part, and together they must rebuild the five files.
    for (int r = 0; r < recipients.size() && partsPerRecipient > 0; ++r) {
        QMap<QString, QByteArray> unpacked;
        for (int part = 1; part <= partsPerRecipient; ++part) {
            const Composed& message = messages.at(r * partsPerRecipient + part - 1);
            QCOMPARE(message.to, recipients.at(r));
            const QString suffix = partsPerRecipient > 1
                                       ? QStringLiteral(" (part %1 of %2)").arg(part).arg(3)
                                       : QString();
            QCOMPARE(message.subject, "Photos" + suffix);
            QCOMPARE(message.attachment, partsPerRecipient > 1 ? "Files" + suffix + ".zip"
                                                               : QStringLiteral("Files.zip"));
            if (partsPerRecipient > 1)
                QVERIFY2(message.bytes < SmallLimitBytes,
                         qPrintable(QString::number(message.bytes)));
            for (auto entry = message.entries.cbegin(); entry != message.entries.cend(); ++entry) {
                QVERIFY2(!unpacked.contains(entry.key()), "a file in two parts");
                unpacked[entry.key()] = entry.value();
            }
        }
        QCOMPARE(unpacked, files);
    }
    if (partsPerRecipient == 3) {
        for (const QString& recipient : recipients)
            for (int part = 1; part <= 3; ++part) {
                // Six messages in all: (index * 3 + part) * 100 / 6 in integers gives 16, 33, 50
                // for ann and 66, 83, 100 for bob.
                const int step = (recipients.indexOf(recipient) * 3 + part) * 100 / 6;
                const QString caption = QStringLiteral("%1 Processing: %2, part %3 of 3")
                                            .arg(step)
                                            .arg(recipient)
                                            .arg(part);
                QVERIFY2(recorder.seen.contains(caption), qPrintable(recorder.seen.join(" | ")));
            }
    }
}

void SplitRunTest::everyProgramGetsItsPart_data()
{
    QTest::addColumn<QString>("client");
    QTest::newRow("thunderbird") << "thunderbird";
    QTest::newRow("evolution") << "evolution";
    QTest::newRow("kmail") << "kmail";
}

// Each message's command line names a staged copy of its own part.
void SplitRunTest::everyProgramGetsItsPart()
{
    QFETCH(QString, client);
    ComposeWindow w;
    const QMap<QString, QByteArray> files = addFiveFiles(w);
    addRecipients(w, {"ann@example.org"});
    w.setMailSetting(Limit, SmallLimit);
    w.setMailSetting(QStringLiteral("Client"), client);
    const QString calls = w.services.tempPath("calls");
    QDir().mkpath(calls);
    // The script named after the client is written into this folder; HomeFolder's accounts are for
    // Thunderbird.
    StandInPath path(w.services.tempPath("bin"));
    HomeFolder home(w.services.tempPath("home")); // Thunderbird with a mail account
    home.addEveryAccount();
    // Each call's arguments appear whole in a file of their own.
    path.addScript(client, "#!/bin/sh\ncd '" + QFile::encodeName(calls) +
                               "'\nprintf '%s\\n' \"$@\" > .$$\nmv .$$ call.$$\n");
    // Staged copies go to the user's data folder: one of the test's own.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // The guard puts XDG_DATA_HOME back when the function leaves, even if a check returns early.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    qputenv("XDG_DATA_HOME", QFile::encodeName(w.services.tempPath("data")));
    w.services.dialogs.expectYesNoCancel(QString(), Answer::Yes);
    w.services.dialogs.expectMessage(QStringLiteral("Done."));

    w.click();

    verifyAllShown(w);
    // Retries until three call files exist, one per part.
    QTRY_COMPARE(QDir(calls).entryList(QDir::Files).size(), 3);
    // The staged copies, each named on exactly one command line (in the form each
    // program takes: a file URL, percent-encoded once more inside a compose field).
    QStringList staged;
    QDirIterator stagedFiles(w.services.tempPath("data"), {"*.zip"}, QDir::Files,
                             QDirIterator::Subdirectories);
    while (stagedFiles.hasNext())
        staged << stagedFiles.next();
    QCOMPARE(staged.size(), 3);
    QSet<QString> named;
    for (const QFileInfo& call : QDir(calls).entryInfoList(QDir::Files)) {
        QFile recorded(call.filePath());
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // Searches both the once-decoded and the twice-decoded text, so a staged path counts
        // whichever encoding the client's command line used.
        const QByteArray once = QByteArray::fromPercentEncoding(recorded.readAll());
        const QString text = QString::fromUtf8(once + QByteArray::fromPercentEncoding(once));
        const auto mentioned =
            std::ranges::count_if(staged, [&](const QString& copy) { return text.contains(copy); });
        QCOMPARE(mentioned, 1);
        for (const QString& copy : staged)
            if (text.contains(copy))
                named << copy;
    }
    QCOMPARE(named.size(), 3);
    // After sorting, staged.at(part - 1) is the copy of that part, as the name check below
    // requires.
    staged.sort(); // the staging folders are named by time
    QSet<QString> entries;
    const QList<QStringList> names = zipEntryNames(staged);
    QCOMPARE(names.size(), 3);
    for (int part = 1; part <= 3; ++part) {
        QCOMPARE(QFileInfo(staged.at(part - 1)).fileName(),
                 QStringLiteral("Files (part %1 of 3).zip").arg(part));
        for (const QString& name : names.at(part - 1))
            entries << name;
    }
    // Between them the three parts hold every original file name.
    QCOMPARE(entries, QSet<QString>(files.keyBegin(), files.keyEnd()));
    QCOMPARE(w.leftBehind(), QStringList());
}

// A 60,000-byte random file is too big alone: next to a small file the split makes 2 archives;
// alone, splitting cannot help and one message goes.
void SplitRunTest::fileTooLargeAloneIsNamed_data()
{
    QTest::addColumn<bool>("withSmallFile");
    QTest::addColumn<QString>("yesText");
    QTest::addColumn<int>("messages");
    QTest::newRow("beside a small file")
        << true << "Yes: split the files into 2 archives, one message per part." << 2;
    QTest::newRow("alone in the list")
        << false << "Yes: splitting cannot make it smaller; the archive goes as it is." << 1;
}

void SplitRunTest::fileTooLargeAloneIsNamed()
{
    QFETCH(bool, withSmallFile);
    QFETCH(QString, yesText);
    QFETCH(int, messages);
    ComposeWindow w;
    if (withSmallFile)
        w.addFile(QStringLiteral("small.txt"), "small");
    w.addFile(QStringLiteral("huge video.bin"), randomBytes(60000, 7));
    addRecipients(w, {"ann@example.org"});
    w.setMailSetting(Limit, SmallLimit);
    w.services.dialogs.expectYesNoCancel(QString(), Answer::Yes);
    w.services.dialogs.expectMessage(QStringLiteral("Done."));

    w.click();

    verifyAllShown(w);
    const QString question = w.services.dialogs.shown().at(0).text;
    QVERIFY2(question.contains("The file \"huge video.bin\" alone cannot fit: its message will "
                               "be about 9"),
             qPrintable(question));
    QVERIFY2(question.contains(yesText), qPrintable(question));
    QCOMPARE(composedMessages(w).size(), messages);
    QCOMPARE(w.leftBehind(), QStringList());
}

// Exercises ArchiveParts::fromRun on a made-up archiver output: only lines naming an existing file
// in the whole archive's folder count, a CRLF ending is accepted, and the path outside the folder,
// the missing file and the repeated first part are dropped, leaving two parts.
void SplitRunTest::archiverOutputNamesOnlyArchivesBeside()
{
    QTemporaryDir root;
    const QString folder = root.filePath("run");
    QDir().mkpath(folder);
    const QString whole = folder + "/Files.zip";
    const QString first = folder + "/Files (part 1 of 2).zip";
    const QString second = folder + "/Files (part 2 of 2).zip";
    const QString elsewhere = root.filePath("precious.txt");
    for (const QString& file : {first, second, elsewhere})
        writeFile(file, "x");
    ProgramRun run;
    run.standardOutput = QFile::encodeName(first) + "\r\n" + QFile::encodeName(elsewhere) + "\n" +
                         QFile::encodeName(folder + "/missing.zip") + "\n" +
                         QFile::encodeName(second) + "\n" + QFile::encodeName(first) + "\n";

    ArchiveParts parts = ArchiveParts::fromRun(run, whole);

    QCOMPARE(parts.count(), 2);
    QCOMPARE(parts.path(1), first);
    QCOMPARE(parts.path(2), second);
    QCOMPARE(parts.partSuffix(2), QStringLiteral(" (part 2 of 2)"));
    // removeAll deletes the two parts and leaves precious.txt outside the folder in place.
    parts.removeAll();
    QVERIFY(!QFile::exists(first) && !QFile::exists(second));
    QVERIFY2(QFile::exists(elsewhere), "a path outside the run's folder was taken");
    // Without such lines, the whole archive when it is there.
    writeFile(whole, "x");
    QCOMPARE(ArchiveParts::fromRun(ProgramRun(), whole).path(1), whole);
    // With no usable output line and no whole archive, there are no parts.
    QVERIFY(ArchiveParts::fromRun(run, folder + "/none.zip").isEmpty());
}

// Rows: a question appears only when the message count is above the setting (the default is 20,
// and 0 never asks); with split set, the count is recipients times 3 parts; answering No makes
// nothing.
void SplitRunTest::manyMessagesQuestion_data()
{
    QTest::addColumn<QString>("confirmAbove");
    QTest::addColumn<int>("recipients"); // below 0: that many and a blank entry
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("question"); // "": none expected
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("messages");

    const QString drafts =
        QStringLiteral(" in the drafts folder \"%1\", one window each. Open them all?");
    QTest::newRow("over the setting, Yes")
        << "2" << 3 << false << "This run would open 3 messages" + drafts << true << 3;
    QTest::newRow("over the setting, No")
        << "2" << 3 << false << "This run would open 3 messages" + drafts << false << 0;
    QTest::newRow("at the setting") << "3" << 3 << false << "" << false << 3;
    QTest::newRow("over the default")
        << "" << 21 << false << "This run would open 21 messages" + drafts << true << 21;
    QTest::newRow("0 never asks") << "0" << 25 << false << "" << false << 25;
    QTest::newRow("recipients times parts")
        << "5" << 2 << true
        << "This run would open 6 messages (2 recipients, 3 parts each)" + drafts << false << 0;
    QTest::newRow("one recipient, parts")
        << "2" << 1 << true << "This run would open 3 messages (1 recipient, 3 parts each)" + drafts
        << false << 0;
    // 99999999999 is beyond the range of a 32-bit int, yet it counts as a large limit, so 25
    // messages ask nothing.
    QTest::newRow("count too large for a number is large")
        << "99999999999" << 25 << false << "" << false << 25;
    // Two addresses and a blank entry, which is skipped and not counted.
    QTest::newRow("blank entries not counted") << "2" << -2 << false << "" << false << 2;
}

void SplitRunTest::manyMessagesQuestion()
{
    QFETCH(QString, confirmAbove);
    QFETCH(int, recipients);
    QFETCH(bool, split);
    QFETCH(QString, question);
    QFETCH(bool, answer);
    QFETCH(int, messages);

    ComposeWindow w;
    if (split) {
        addFiveFiles(w);
        w.setMailSetting(Limit, SmallLimit);
        w.services.dialogs.expectYesNoCancel(QString(), Answer::Yes);
    } else {
        w.addFile(QStringLiteral("a.txt"), "a");
    }
    // std::abs turns a negative row into that many addresses before the blank entry is added.
    for (int i = 1; i <= std::abs(recipients); ++i)
        w.form.listView2()->append(QStringLiteral("r%1@example.org").arg(i));
    if (recipients < 0)
        w.form.listView2()->append(QStringLiteral("  "));
    if (!confirmAbove.isEmpty())
        w.setMailSetting(ConfirmAbove, confirmAbove);
    if (!question.isEmpty())
        w.services.dialogs.expectYesNo(question.arg(w.services.draftsFolder()), answer);
    if (messages > 0) // "Done.", or the report of a run that skipped a blank entry
        w.services.dialogs.expectMessage(recipients > 0 ? QStringLiteral("Done.") : QString());

    w.click();

    verifyAllShown(w);
    QCOMPARE(messageFiles(w.services.draftsFolder()).size(), messages);
    QCOMPARE(w.leftBehind(), QStringList());
    w.verifyReset();
}

// "1,5" uses a comma and "many" is not a number, so both settings fall back to their defaults, and
// 21 messages are over the default of 20.
void SplitRunTest::unclearSettingsAreToldOnce()
{
    ComposeWindow w;
    w.addFile(QStringLiteral("a.txt"), "a");
    for (int i = 1; i <= 21; ++i)
        w.form.listView2()->append(QStringLiteral("r%1@example.org").arg(i));
    w.setMailSetting(Limit, QStringLiteral("1,5"));
    w.setMailSetting(ConfirmAbove, QStringLiteral("many"));
    const QString file = w.services.settingsFile();
    w.services.dialogs.expectMessage(
        "The setting MessageLimitMB=1,5 in section [Mail] of the settings file " + file +
        " is not understood, so the default limit of 20 MB is used. Write a number of "
        "megabytes with a point for decimals, such as 10 or 2.5; 0 turns the check off.");
    w.services.dialogs.expectMessage(
        "The setting ConfirmAbove=many in section [Mail] of the settings file " + file +
        " is not understood, so the default of 20 messages is used. "
        "Write a whole number of messages, such as 50; 0 never asks.");
    // The default holds: 21 messages are over 20.
    w.services.dialogs.expectYesNo(QString(), false);
    w.click();
    verifyAllShown(w);

    // Said once: the next run only asks.
    w.services.dialogs.expectYesNo(QString(), false);
    w.click();
    verifyAllShown(w);
    // Two notices on the first click and one question on each click: four dialogs in all.
    QCOMPARE(w.services.dialogs.shown().size(), 4);
}

// "gone" removes a listed file so the archive cannot be made; "attach" makes the mail component
// fail while attaching the second message.
void SplitRunTest::failuresLeaveNoPart_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("a listed file gone before packing") << "gone";
    QTest::newRow("attaching the second message's part") << "attach";
}

void SplitRunTest::failuresLeaveNoPart()
{
    QFETCH(QString, failure);
    ComposeWindow w;
    addFiveFiles(w);
    addRecipients(w, {"ann@example.org"});
    w.setMailSetting(Limit, SmallLimit);
    ScriptedMailComponent mail;
    w.services.services().mail = &mail;
    if (failure == "gone") {
        // Deleting the file named by listView1's entry 4 makes packing fail before any message is
        // displayed.
        QFile::remove(w.form.listView1()->text(4));
        w.services.dialogs.expectMessage(QString());
    } else {
        // The failing line number and the second message reappear in the expected texts: "at 162"
        // and "part 2 of 3".
        mail.failingLine = 162;
        mail.failingRecipient = 2;
        w.services.dialogs.expectYesNoCancel(QString(), Answer::Yes);
        w.services.dialogs.expectApplicationError(
            ApplicationErrorText("For ann@example.org (part 2 of 3): Injected failure at 162",
                                 "in Parcelwick2021/08/31.Form1.PushButton2_Click ", 162));
        w.services.dialogs.expectMessage(
            QStringLiteral("Messages made: 2 of 3.\n\nNot made for:\nFor ann@example.org (part 2 "
                           "of 3): Injected failure at 162"));
    }

    w.click();

    verifyAllShown(w);
    QCOMPARE(w.leftBehind(), QStringList());
    w.verifyReset();
    if (failure == "gone") {
        const QString shown = w.services.dialogs.shown().at(0).text;
        QVERIFY2(shown.startsWith("Files.zip could not be made: "), qPrintable(shown));
        QVERIFY(mail.displayed.isEmpty());
    } else {
        QCOMPARE(mail.displayed.size(), 2);
        // Parts 1 and 3 are displayed; with no subject set, the subject is just the part suffix.
        QCOMPARE(mail.displayed.at(1).subject, QStringLiteral(" (part 3 of 3)"));
    }
}

void SplitRunTest::longFileListThroughStandardInput()
{
    // 20,000 names of 170 characters: 3.4 MB, beyond what a command line may carry.
    ComposeWindow w;
    constexpr int Count = 20000;
    const QString base = w.filesFolder() + QLatin1Char('/');
    // Pads a folder name so that each path is 170 characters: the suffix "/f000000.txt" is 12
    // characters, and 20,000 such paths come to 3.4 MB.
    const QString folder = base + QString(170 - base.size() - 12, QLatin1Char('d'));
    QVERIFY(QDir().mkpath(folder));
    QStringList paths;
    for (int i = 0; i < Count; ++i)
        paths << folder + QStringLiteral("/f%1.txt").arg(i, 6, 10, QLatin1Char('0'));
    QCOMPARE(paths.first().size(), 170);
    for (const QString& path : paths) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file holds its own name, so an entry's content shows which file it came from.
        file.write(QFileInfo(path).fileName().toLatin1());
    }
    for (const QString& path : paths)
        w.form.listView1()->append(path);
    addRecipients(w, {"ann@example.org"});
    w.services.dialogs.expectMessage(QStringLiteral("Done."));

    w.click();

    verifyAllShown(w);
    const QList<Composed> messages = composedMessages(w);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).entries.size(), Count);
    // Six-digit zero padding makes the last name f019999.txt.
    QCOMPARE(messages.at(0).entries.value("f019999.txt"), QByteArray("f019999.txt"));
    QCOMPARE(w.leftBehind(), QStringList());
}

// Closing the window while a recipient's parts are being composed: that recipient gets all
// its parts, the next none.
void SplitRunTest::stopFinishesTheRecipient()
{
    ComposeWindow w;
    addFiveFiles(w);
    addRecipients(w, {"ann@example.org", "bob@example.org"});
    w.form.text2()->setText("S");
    w.setMailSetting(Limit, SmallLimit);
    w.services.dialogs.expectYesNoCancel(QString(), Answer::Yes);
    w.services.dialogs.expectYesNo(
        QStringLiteral("Messages are still being prepared. Stop and close?"), true);
    // Waits on every event-loop pass until the desktop has opened something, then answers the stop
    // question once through CurrentRun::mayClose; the queued Yes means stop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (w.services.desktop.opened.isEmpty())
            return;
        closer.stop();
        QVERIFY(CurrentRun::mayClose(w.services.dialogs));
    });
    closer.start(0);

    w.click();

    verifyAllShown(w);
    QStringList addressed;
    for (const QJsonValue& message : readMessages(messageFiles(w.services.draftsFolder())))
        addressed << message.toObject()["to"].toString() + " " +
                         message.toObject()["subject"].toString();
    addressed.sort();
    // ann's three parts are all made and bob gets none.
    QCOMPARE(addressed,
             QStringList({"ann@example.org S (part 1 of 3)", "ann@example.org S (part 2 of 3)",
                          "ann@example.org S (part 3 of 3)"}));
}

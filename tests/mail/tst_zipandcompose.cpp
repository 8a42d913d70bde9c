/*
 * Exercises PushButton2_Click end to end through the ComposeWindow fixture. Files listed in
 * listView1 are packed by an external archiver into Files.zip, then one message per address in
 * listView2 is made, either as saved drafts or through a ScriptedMailComponent that records what
 * it displays. Every test queues the dialogs it expects, with expectMessage or
 * expectApplicationError, before clicking, and then checks that all were shown. Most tests also
 * check that no run folder is left in the app folder and that the form was reset. Each data-driven
 * test has an _data function whose columns are fetched by name in the test.
 */
#include "appfolder.h"
#include "archiver.h"
#include "composewindow.h"
#include "form1.h"
#include "listview.h"
#include "mailfixture.h"
#include "mailprogram.h"
#include "procedure.h"
#include "progressbar.h"
#include "runfolder.h"
#include "testservices.h"
#include "tst_mail.h"
#include "zipandcompose.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {
// The location every injected application error must carry; it is passed to ApplicationErrorText
// together with the number of the failing call.
const QString Location = QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton2_Click ");

using Window = ComposeWindow;
} // namespace

void ZipAndComposeTest::threeRecipientsEndToEnd()
{
    Window w;
    QVERIFY(!w.archiver.isEmpty());
    // The names cover a space, an apostrophe, a comma, double quotes and non-ASCII letters, which
    // the packed entry names are checked against below.
    w.addFile(QStringLiteral("notes and plans.txt"), "first file\n");
    w.addFile(QStringLiteral("it's, \"quoted\".csv"), "second, file\n");
    w.addFile(QStringLiteral("Grüße.md"), "# third\n");
    // A read-only archive beside the program, as earlier versions left it, holding a file
    // that is not listed: the run neither uses nor touches it.
    writeFile(w.services.tempPath(QStringLiteral("stale.txt")), "stale");
    // The stale archive is made with the same archiver and then made read-only. The entries
    // checked below list only the three added files, so stale.txt must not appear in the
    // attachment, and the read-only file must not stop the run.
    QProcess archiver;
    archiver.setStandardOutputFile(QProcess::nullDevice());
    archiver.start(w.archiver, {w.archivePath(), w.services.tempPath(QStringLiteral("stale.txt"))});
    QVERIFY(archiver.waitForFinished());
    QVERIFY(QFile::setPermissions(w.archivePath(),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const QStringList recipients = {QStringLiteral("ann@example.org"),
                                    QStringLiteral("bob@example.net"),
                                    QStringLiteral("cy@example.com")};
    for (const QString& address : recipients)
        w.form.listView2()->append(address);
    w.form.text2()->setText(QStringLiteral("Grüße: the \"Q3\" files, as promised"));
    w.form.text3()->setPlainText(QStringLiteral("Hello,\n\nhere they are.\nÜmlauts too."));
    // Only one dialog is expected for the whole run, so no per-recipient box may appear on
    // success.
    w.services.dialogs.expectMessage(QStringLiteral("Done."));

    // The recorder keeps every text the progress bar showed during the click, for the percentage
    // checks below.
    BarRecorder recorder(*w.form.progressBar1());
    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QVERIFY(QFileInfo::exists(w.archivePath()));
    QVERIFY(runFolders(w.services.appFolder()).isEmpty());
    w.verifyReset();
    // The expected percentage uses integer division, (i + 1) * 100 / 3. This gives 33, 66 and 100:
    // for the second recipient, 200 / 3 = 66.
    for (int i = 0; i < 3; ++i) {
        const QString expected =
            QStringLiteral("%1 Processing: %2").arg((i + 1) * 100 / 3).arg(recipients.at(i));
        QVERIFY2(recorder.seen.contains(expected), qPrintable(recorder.seen.join(" | ")));
    }

    const QStringList files = messageFiles(w.services.draftsFolder());
    QCOMPARE(files.size(), 3);
    // Drafts are opened in the same order as they are listed in the drafts folder, one per
    // message.
    QCOMPARE(w.services.desktop.opened, files);
    const QJsonArray messages = readMessages(files);
    QCOMPARE(messages.size(), 3);
    QStringList addressed;
    for (const QJsonValue& value : messages) {
        const QJsonObject message = value.toObject();
        // Each message goes to exactly one address, never to the whole list.
        QCOMPARE(message["toAddresses"].toArray().size(), 1);
        addressed << message["toAddresses"].toArray().at(0).toString();
        QCOMPARE(message["subject"].toString(), w.form.text2()->text());
        QCOMPARE(message["body"].toString(), w.form.text3()->toPlainText());
        QCOMPARE(message["bodyCharset"].toString(), QStringLiteral("utf-8"));
        QCOMPARE(message["unsent"].toString(), QStringLiteral("1"));
        QVERIFY(message["crlfOnly"].toBool());
        const QJsonArray attachments = message["attachments"].toArray();
        QCOMPARE(attachments.size(), 1);
        const QJsonObject zip = attachments.at(0).toObject();
        QCOMPARE(zip["contentType"].toString(), QStringLiteral("application/zip"));
        QCOMPARE(zip["filename"].toString(), QStringLiteral("Files.zip"));
        QCOMPARE(zip["name"].toString(), QStringLiteral("Files.zip"));
        QVERIFY(zip["dispositionRaw"].toString().contains("filename*=UTF-8''Files.zip"));
        QCOMPARE(zip["encoding"].toString(), QStringLiteral("base64"));
        QStringList entries;
        for (const QJsonValue& entry : zip["zipEntries"].toArray())
            entries << entry.toObject()["name"].toString() + "=" +
                           entry.toObject()["content"].toString();
        // The order of entries is compared as well as their names. In the second name the double
        // quotes are replaced by underscores, while the apostrophe and comma stay.
        QCOMPARE(entries, QStringList({"notes and plans.txt=first file\n",
                                       // Windows cannot unpack a name with quotes in it.
                                       "it's, _quoted_.csv=second, file\n", "Grüße.md=# third\n"}));
    }
    // Messages were made in the order of listView2.
    QCOMPARE(addressed, recipients);
}

void ZipAndComposeTest::sameFileOrFolderPackedOnce_data()
{
    // listed holds names relative to the files folder, which holds a.txt, a link named link to
    // a.txt, and docs/inner.txt.
    QTest::addColumn<QStringList>("listed");  // in the files folder: a.txt, link, docs/inner.txt
    QTest::addColumn<QStringList>("entries"); // last parts: "" for docs/ itself
    // packedOnce is the count expected in the closing message; 0 means plain "Done.".
    QTest::addColumn<int>("packedOnce");

    QTest::newRow("a file listed twice")
        << QStringList{"a.txt", "a.txt"} << QStringList{"a.txt"} << 1;
    // The link and a.txt are one file, so only the first listed, link, is packed, and one
    // duplicate is counted.
    QTest::newRow("a file and a link to it")
        << QStringList{"link", "a.txt"} << QStringList{"link"} << 1;
    // docs, docs/ and docs name one folder, so two of the three listings are duplicates. Its
    // entries are the folder itself ("") and inner.txt, followed by a.txt.
    QTest::newRow("a folder twice, once with a trailing separator")
        << QStringList{"docs", "a.txt", "docs/", "docs"} << QStringList{"", "inner.txt", "a.txt"}
        << 2;
    // A file listed on its own is not a duplicate of the same file inside a listed folder, so
    // inner.txt is packed twice and nothing is counted.
    QTest::newRow("a file also inside a listed folder keeps both places")
        << QStringList{"docs", "docs/inner.txt"} << QStringList{"", "inner.txt", "inner.txt"} << 0;
    // Missing names are not deduplicated or filtered. The archiver fails on them, so no zip
    // entries are expected.
    QTest::newRow("missing entries are left to the archiver")
        << QStringList{"a.txt", "gone.txt", "gone.txt"} << QStringList{} << 0;
}

void ZipAndComposeTest::sameFileOrFolderPackedOnce()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, entries);
    QFETCH(int, packedOnce);

    Window w;
    QVERIFY(QDir().mkpath(w.filesFolder() + "/docs"));
    writeFile(w.filesFolder() + "/a.txt", "a");
    writeFile(w.filesFolder() + "/docs/inner.txt", "inner");
    QVERIFY(QFile::link("a.txt", w.filesFolder() + "/link"));
    for (const QString& name : listed)
        w.form.listView1()->append(w.filesFolder() + "/" + name);
    w.form.listView2()->append("ann@example.org");
    // The expected closing is chosen from the row. With no entries, any text is accepted and its
    // content is checked after the click. With no duplicates, it is "Done.". Otherwise it is the
    // summary carrying the duplicate count.
    if (entries.isEmpty())
        w.services.dialogs.expectMessage({});
    else if (packedOnce == 0)
        w.services.dialogs.expectMessage("Done.");
    else
        w.services.dialogs.expectMessage(
            QStringLiteral("Messages made: 1 of 1.\n\nListed twice, packed once: %1.")
                .arg(packedOnce));

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    // Deduplication affects only what is packed; the list itself is not changed.
    QCOMPARE(w.form.listView1()->count(), listed.size()); // the list keeps every entry
    // For the failing row, the last shown text must name the missing file.
    if (entries.isEmpty()) {
        const QString shown = w.services.dialogs.shown().last().text;
        QVERIFY2(shown.startsWith("Files.zip could not be made: ") && shown.contains("gone.txt"),
                 qPrintable(shown));
        return;
    }
    const QJsonArray messages = readMessages(messageFiles(w.services.draftsFolder()));
    QCOMPARE(messages.size(), 1);
    QStringList packed;
    // The names of the zip entries of the single attachment, in archive order.
    for (const QJsonValue& entry :
         messages.at(0)["attachments"].toArray().at(0)["zipEntries"].toArray())
        packed << entry.toObject()["name"].toString();
    QCOMPARE(packed, entries);
}

void ZipAndComposeTest::earlyEnds_data()
{
    QTest::addColumn<bool>("mailAvailable");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("recipients");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("pointerAfter");

    // The run is expected to show the mail component's own reason unchanged when it reports itself
    // unavailable.
    const QString noMail = QStringLiteral("No mail program"); // the component's own reason
    QTest::newRow("no mail program, both lists empty") << false << 0 << 0 << noMail << 11;
    QTest::newRow("no mail program, lists filled") << false << 1 << 1 << noMail << 11;
    QTest::newRow("no files, no addresses")
        << true << 0 << 0 << QStringLiteral("No files added.") << 11;
    // pointerAfter is the pointer expected after the click. The form starts at Hourglass, so the
    // rows show which early end sets which pointer.
    QTest::newRow("files, no addresses")
        << true << 2 << 0 << QStringLiteral("You forgot to input email address(es).") << 0;
}

void ZipAndComposeTest::earlyEnds()
{
    QFETCH(bool, mailAvailable);
    QFETCH(int, files);
    QFETCH(int, recipients);
    QFETCH(QString, message);
    QFETCH(int, pointerAfter);

    Window w;
    ScriptedMailComponent mail;
    mail.available = mailAvailable;
    // The scripted component replaces the real mail program, so availability can be set and
    // displayed messages counted.
    w.services.services().mail = &mail;
    for (int i = 0; i < files; ++i)
        w.addFile(QStringLiteral("f%1.txt").arg(i), "x");
    for (int i = 0; i < recipients; ++i)
        w.form.listView2()->append(QStringLiteral("r%1@example.org").arg(i));
    // A leftover archive is written first, so the check below shows that an early end deletes
    // nothing.
    writeFile(w.archivePath(), "left over");
    w.form.setMousePointer(Form1::Hourglass);
    w.services.dialogs.expectMessage(message);

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(w.form.mousePointer(), pointerAfter);
    QVERIFY(mail.displayed.isEmpty());
    QVERIFY2(QFileInfo::exists(w.archivePath()), "an early end leaves the disk alone");
    QVERIFY(runFolders(w.services.appFolder()).isEmpty());
}

void ZipAndComposeTest::archiverFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("archiver missing")
        << "missing" << QStringLiteral("Files.zip could not be made: the archiver ");
    QTest::newRow("archiver not executable")
        << "not executable" << QStringLiteral("Files.zip could not be made: the archiver ");
    QTest::newRow("the only listed file deleted")
        << "deleted" << QStringLiteral("Files.zip could not be made: ");
    QTest::newRow("one of two listed files deleted")
        << "one deleted" << QStringLiteral("Files.zip could not be made: ");
    QTest::newRow("listed file is a dangling link")
        << "dangling" << QStringLiteral("Files.zip could not be made: ");
}

void ZipAndComposeTest::archiverFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, messageStart);

    // The constructor argument is false only in the missing row, where the check below expects the
    // archiver to be reported missing beside the program.
    Window w(failure != "missing");
    const QString kept = w.addFile(QStringLiteral("kept.txt"), "kept");
    if (failure == "not executable")
        QVERIFY(QFile::setPermissions(w.archiver, QFile::ReadOwner | QFile::WriteOwner));
    if (failure == "deleted" || failure == "dangling")
        w.form.listView1()->remove(1);
    if (failure != "missing" && failure != "not executable") {
        // gone.txt is listed and then deleted. In the dangling row, a link pointing at a path that
        // does not exist takes its place.
        const QString gone = w.addFile(QStringLiteral("gone.txt"), "gone");
        QFile::remove(gone);
        if (failure == "dangling")
            QVERIFY(QFile::link(w.filesFolder() + "/nowhere", gone));
    }
    w.form.listView2()->append(QStringLiteral("ann@example.org"));

    QString shown;
    w.services.dialogs.expectMessage(QString()); // any text; checked below
    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(w.services.dialogs.shown().size(), 1);
    shown = w.services.dialogs.shown().at(0).text;
    QVERIFY2(shown.startsWith(messageStart), qPrintable(shown));
    // A bare prefix fails: the message must carry a reason after it.
    QVERIFY2(shown.size() > QStringLiteral("Files.zip could not be made: ").size(),
             qPrintable(shown));
    if (failure == "missing")
        QVERIFY2(shown.contains("missing beside the program"), qPrintable(shown));
    if (failure == "not executable") // the system's reason
        QVERIFY2(shown.endsWith("could not be started: Permission denied."), qPrintable(shown));
    QVERIFY(messageFiles(w.services.draftsFolder()).isEmpty());
    // A failed pack leaves no Files.zip behind, and no draft is made.
    QVERIFY(!QFileInfo::exists(w.archivePath()));
    QVERIFY(runFolders(w.services.appFolder()).isEmpty());
    w.verifyReset();
}

void ZipAndComposeTest::failureAtEachCall_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<int>>("boxes");
    QTest::addColumn<QStringList>("displayedTo");
    QTest::addColumn<QString>("closing");

    // The second address fails in every row, because failingRecipient is 2 in the test.
    const QStringList all = {"ann@example.org", "bob@example.org", "cy@example.org"};
    const QStringList skipped = {"ann@example.org", "cy@example.org"};
    const QString madeWithError = "Messages made: 3 of 3.\n\nMade, but a step failed, for:\n"
                                  "For bob@example.org: Injected failure at %1";
    // notMade is used when the failing recipient's message is never displayed, so only 2 of 3 are
    // counted.
    const QString notMade = "Messages made: 2 of 3.\n\nNot made for:\nFor bob@example.org: %1";
    // A failed creation keeps the previous application object, which still works.
    QTest::newRow("152 create application")
        << 152 << QList<int>{152} << all << madeWithError.arg(152);
    // A failed CreateItem leaves no item: every later call of that recipient fails too,
    // and a message without its attachment is not displayed.
    QTest::newRow("154 create item") << 154 << QList<int>{154, 156, 158, 160, 162} << skipped
                                     << notMade.arg("Injected failure at 154");
    QTest::newRow("156 subject") << 156 << QList<int>{156} << all << madeWithError.arg(156);
    // A failed "to" call still displays the second message, but with an empty address.
    QTest::newRow("158 to") << 158 << QList<int>{158}
                            << QStringList{"ann@example.org", "", "cy@example.org"}
                            << madeWithError.arg(158);
    QTest::newRow("160 body") << 160 << QList<int>{160} << all << madeWithError.arg(160);
    QTest::newRow("162 attachment")
        << 162 << QList<int>{162} << skipped << notMade.arg("Injected failure at 162");
    // A failed display counts the message as not made, the same as a failed attachment.
    QTest::newRow("164 display") << 164 << QList<int>{164} << skipped
                                 << notMade.arg("Injected failure at 164");
}

void ZipAndComposeTest::failureAtEachCall()
{
    QFETCH(int, line);
    QFETCH(QList<int>, boxes);
    QFETCH(QStringList, displayedTo);
    QFETCH(QString, closing);

    Window w;
    ScriptedMailComponent mail;
    mail.failingLine = line;
    // The failure is injected only for the second recipient; the first and third run normally.
    mail.failingRecipient = 2;
    w.services.services().mail = &mail;
    w.addFile(QStringLiteral("a.txt"), "a");
    for (const QString& address :
         QStringList{"ann@example.org", "bob@example.org", "cy@example.org"})
        w.form.listView2()->append(address);
    // Each expected box carries its call number. Only the number matching the row's failing call
    // gets the injected text; the later boxes of the create-item row get the object-not-set text.
    // The boxes are queued in order, before the closing message.
    for (int box : boxes) {
        // Each box names the recipient whose message failed.
        const QString description =
            QStringLiteral("For bob@example.org: ") +
            (box == line ? QStringLiteral("Injected failure at %1").arg(line)
                         : QStringLiteral("Object variable or With block variable not set"));
        w.services.dialogs.expectApplicationError(ApplicationErrorText(description, Location, box));
    }
    w.services.dialogs.expectMessage(closing);

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QStringList to;
    // Each displayed message must still hold one attachment.
    for (const auto& shown : mail.displayed) {
        to << shown.to;
        // The component's copy outlives the archive, which is gone by now.
        QCOMPARE(shown.attachmentContents.size(), 1);
    }
    QCOMPARE(to, displayedTo);
    QVERIFY(runFolders(w.services.appFolder()).isEmpty());
}

void ZipAndComposeTest::secondClickDuringRunDoesNothing()
{
    Window w;
    ScriptedMailComponent mail;
    w.services.services().mail = &mail;
    w.addFile(QStringLiteral("a.txt"), "a");
    w.form.listView2()->append(QStringLiteral("ann@example.org"));
    int secondClicks = 0;
    // A zero-interval timer fires whenever the run processes events, so it clicks again during the
    // first run, up to three times. The checks after the click need at least one of those clicks
    // to have happened while still seeing a single dialog and a single displayed message.
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (secondClicks++ < 3)
            w.click(); // would show a second "Done." and compose again if it ran
    });
    clicker.start(0);
    w.services.dialogs.expectMessage(QStringLiteral("Done."));

    w.click();

    QVERIFY(secondClicks > 0);
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(w.services.dialogs.shown().size(), 1);
    QCOMPARE(mail.displayed.size(), 1);
}

// The first block checks that a RunFolder is made inside the app folder as its only entry, that
// two live run folders get different paths, and that a run folder is removed when its object goes
// out of scope.
void ZipAndComposeTest::runFolderFallsBackToCache()
{
    TestServices services;
    QString first;
    {
        RunFolder run;
        first = run.path();
        QCOMPARE(QFileInfo(run.path()).absolutePath(), services.appFolder());
        QCOMPARE(QDir(services.appFolder())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(run.path()).fileName()});
        RunFolder second;
        QVERIFY(second.path() != run.path());
    }
    QVERIFY2(!QFileInfo::exists(first), "a run folder goes with its run");
    // Nobody, root included, can create folders in /proc.
    AppFolder::setOverride(QStringLiteral("/proc"));
    RunFolder run;
    QCOMPARE(QFileInfo(run.path()).absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    QVERIFY(QFileInfo(run.path()).isDir());
}

void ZipAndComposeTest::bodyTooLongForTheMailProgram()
{
    Window w;
    StandInPath path(w.services.tempPath(QStringLiteral("bin")));
    HomeFolder home(w.services.tempPath(QStringLiteral("home")));
    home.addEveryAccount();
    // The recording program stands in for evolution on the search path and would leave a record
    // file if it were started. The client key in the store selects it as the mail program.
    path.addRecordingProgram(QStringLiteral("evolution"));
    w.services.store->write(MailProgram::Section, MailProgram::ClientKey, "evolution");
    w.addFile(QStringLiteral("a.txt"), "x");
    w.form.listView2()->append(QStringLiteral("ann@example.org"));
    w.form.listView2()->append(QStringLiteral("bob@example.org"));
    // 300 * 1024 gives 307200 characters, the number the message must quote.
    w.form.text3()->setPlainText(QString(300 * 1024, QLatin1Char('x')));
    w.services.dialogs.expectMessage(QString());

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(w.services.dialogs.shown().size(), 1);
    const QString text = w.services.dialogs.shown().first().text;
    QVERIFY2(text.startsWith("The message body is 307200 characters long, but Evolution can take "
                             "at most "),
             qPrintable(text));
    // The wait gives a wrongly started recording program time to write its record file before its
    // absence is checked.
    QTest::qWait(200);
    QVERIFY2(!QFileInfo::exists(path.recordFile()), "nothing is composed");
    QVERIFY2(!QFileInfo::exists(w.archivePath()), "nothing is packed");
    w.verifyReset();
}

void ZipAndComposeTest::draftsNotOpened_data()
{
    QTest::addColumn<QStringList>("opener");
    QTest::addColumn<QString>("reason");
    // With /bin/false as opener, the reason quotes its exit code. With no opener at all, the
    // reason names xdg-open as not installed.
    QTest::newRow("opener fails") << QStringList{"/bin/false"}
                                  << "false did not take the message: it ended with exit code 1";
    QTest::newRow("no opener") << QStringList{}
                               << "no program to open it was found (xdg-open is not installed)";
}

// A draft that no program opened is saved all the same: the closing message says where,
// and why it was not opened, instead of "Done.".
void ZipAndComposeTest::draftsNotOpened()
{
    QFETCH(QStringList, opener);
    QFETCH(QString, reason);
    Window w;
    w.services.desktop.opener = opener;
    w.addFile(QStringLiteral("a.txt"), "a\n");
    const QStringList recipients = {"ann@example.org", "bob@example.org"};
    for (const QString& address : recipients)
        w.form.listView2()->append(address);
    w.services.dialogs.expectMessage(QString());

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    const QStringList files = messageFiles(w.services.draftsFolder());
    QCOMPARE(files.size(), 2);
    QCOMPARE(readMessages(files).size(), 2);
    // The expected text has one line per recipient, in list order, pairing it with its saved draft
    // file and the row's reason.
    QString expected =
        QStringLiteral("Messages made: 2 of 2.\n\nSaved, but no program opened them:");
    for (int i = 0; i < 2; ++i)
        expected += QStringLiteral("\n%1: saved as %2, but not opened: %3")
                        .arg(recipients.at(i), files.at(i), reason);
    QCOMPARE(w.services.dialogs.shown().last().text, expected);
}

void ZipAndComposeTest::messagesOneAfterAnother_data()
{
    QTest::addColumn<bool>("waits");
    QTest::addColumn<int>("recipients");
    QTest::addColumn<QStringList>("boxes");
    // This notice is shown once, before the first message, and only when the program waits and
    // there is more than one message. The other two rows expect only "Done.".
    const QString told = "3 messages will open in the mail program one after another. Each waits "
                         "for you: the next one opens when you have sent or closed the one "
                         "before.";
    QTest::newRow("waiting program, three messages") << true << 3 << QStringList{told, "Done."};
    QTest::newRow("waiting program, one message") << true << 1 << QStringList{"Done."};
    QTest::newRow("program that does not wait") << false << 3 << QStringList{"Done."};
}

// A mail program that holds the run while the user reviews each message is named once,
// before the first message, so that the run does not seem to hang.
void ZipAndComposeTest::messagesOneAfterAnother()
{
    QFETCH(bool, waits);
    QFETCH(int, recipients);
    QFETCH(QStringList, boxes);

    Window w;
    ScriptedMailComponent mail;
    mail.waitsForUser = waits;
    w.services.services().mail = &mail;
    w.addFile(QStringLiteral("a.txt"), "a");
    for (int i = 0; i < recipients; ++i)
        w.form.listView2()->append(QStringLiteral("r%1@example.org").arg(i));
    for (const QString& box : boxes)
        w.services.dialogs.expectMessage(box);

    w.click();

    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(w.services.dialogs.shown().size(), boxes.size());
    // Every recipient's message is displayed, whether or not the program waits.
    QCOMPARE(mail.displayed.size(), recipients);
}

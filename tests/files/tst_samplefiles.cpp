/*
 * Tests the sample-files button (PushButton11_Click) together with RecordSampleFiles. Recording
 * stores the full paths of the Samples folder's files, joined with '|' and scrambled, in the
 * Snapshot setting. The click asks a yes/no question, adds the recorded files that still exist to
 * the list, opens the folder on yes, and records again when the record is absent or stale. Each
 * test builds a Window, which owns test services, a form and its list. Window::loadSamples queues
 * the answer before the click and checks afterwards that every expected dialog was shown.
 */
#include "appfolder.h"
#include "filelisthandlers.h"
#include "filetree.h"
#include "form1.h"
#include "listview.h"
#include "samplefiles.h"
#include "scramble.h"
#include "settings.h"
#include "testservices.h"
#include "tst_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// The exact question loadSamples tells the test dialogs to expect from the click.
const QString Question = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

// Members initialise in declaration order: test comes before form, and list binds to the form's
// list view only after form exists.
struct Window
{
    explicit Window(TestServices::AppFolderContents contents = TestServices::ShippedAppFolder)
        : test(contents)
    {
    }
    TestServices test;
    Form1 form;
    ListView& list = *form.listView1();

    QString sampleFolder() const { return test.appFolder() + "/Samples"; }
    // The sample files' full paths in the order the system lists them.
    QStringList samplePaths() const
    {
        QStringList paths;
        // Hidden files are included and the system's order is kept, so the list matches what
        // recording and the click produce.
        for (const QString& name : systemOrder(sampleFolder(), QDir::Files | QDir::Hidden))
            paths << sampleFolder() + "/" + name;
        return paths;
    }
    // An absent setting reads as "(unset)", so it can be told apart from a stored empty text.
    QString snapshot() const { return test.settings->read(Settings::Snapshot, "(unset)"); }
    void loadSamples(bool openFolder)
    {
        // The answer must be queued before the click asks; true also makes the click open the
        // sample folder.
        test.dialogs.expectYesNo(Question, openFolder);
        PushButton11_Click(form, test.services());
        // Fails, naming what is still pending, when the click did not show every queued dialog.
        QVERIFY2(test.dialogs.allShown(), qPrintable(test.dialogs.pendingDescription()));
    }
};
} // namespace

// Four sample files ship. The setting must equal their joined paths scrambled with the same key,
// differ from the plain text, and still unscramble to it after the settings are reopened.
void SampleFilesTest::recordHoldsScrambledPaths()
{
    Window w;
    const QStringList paths = w.samplePaths();
    QCOMPARE(paths.size(), 4);
    RecordSampleFiles(w.test.services());
    const QString plain = paths.join('|');
    QCOMPARE(w.snapshot(), ScrambleText(plain, "fernmoss"));
    QVERIFY(w.snapshot() != plain);
    w.test.reopenSettings();
    QCOMPARE(UnscrambleText(w.snapshot(), "fernmoss"), plain);
}

// An existing but empty Samples folder records an empty text, not the unset default.
void SampleFilesTest::emptySampleFolderRecordsEmptyText()
{
    Window w(TestServices::EmptyAppFolder);
    QDir().mkpath(w.sampleFolder());
    RecordSampleFiles(w.test.services());
    QCOMPARE(w.snapshot(), QString());
}

// A second click adds no duplicates, and answering no opens nothing.
void SampleFilesTest::buttonAddsRecordedFilesOnce()
{
    Window w;
    RecordSampleFiles(w.test.services());
    w.test.reopenSettings();
    w.loadSamples(false);
    QCOMPARE(w.list.texts(), w.samplePaths());
    w.loadSamples(false);
    QCOMPARE(w.list.texts(), w.samplePaths());
    QVERIFY(w.test.desktop.opened.isEmpty());
}

// With the first sample deleted and another already listed in upper case, the click skips the
// missing file. It keeps the uppercase entry first and still appends the original-case path, so
// listed paths are compared with case.
void SampleFilesTest::missingAndDifferentlyCasedPaths()
{
    Window w;
    RecordSampleFiles(w.test.services());
    const QString record = w.snapshot();
    QStringList paths = w.samplePaths();
    QVERIFY(QFile::remove(paths.takeFirst()));
    w.list.append(paths.first().toUpper());
    w.loadSamples(false);
    QCOMPARE(w.list.texts(), QStringList{paths.first().toUpper()} + paths);
    // Some recorded files are still there: the record stays as it was.
    QCOMPARE(w.snapshot(), record);
}

void SampleFilesTest::yesOpensTheSampleFolder()
{
    Window w;
    RecordSampleFiles(w.test.services());
    w.loadSamples(true);
    QCOMPARE(w.test.desktop.opened, QStringList{w.sampleFolder() + "/"});
    QCOMPARE(w.list.count(), 4);
}

// With no record at all, the click records first and then adds the files.
void SampleFilesTest::absentRecordIsTakenAtTheClick()
{
    Window w;
    w.loadSamples(false);
    QCOMPARE(w.list.texts(), w.samplePaths());
    QCOMPARE(UnscrambleText(w.snapshot(), "fernmoss"), w.samplePaths().join('|'));
}

// Once the folder is renamed and AppFolder points at the new place, the old record names only
// missing files. The click reads the new Samples folder, opens it and stores a fresh record.
void SampleFilesTest::movedApplicationFolderIsRecordedAgain()
{
    Window w;
    RecordSampleFiles(w.test.services());
    const QString oldRecord = w.snapshot();
    const QString moved = w.test.tempPath("moved");
    QVERIFY(QDir().rename(w.test.appFolder(), moved));
    AppFolder::setOverride(moved);
    QStringList movedPaths;
    for (const QString& name : systemOrder(moved + "/Samples", QDir::Files | QDir::Hidden))
        movedPaths << moved + "/Samples/" + name;
    QCOMPARE(movedPaths.size(), 4);

    w.loadSamples(true);
    QCOMPARE(w.list.texts(), movedPaths);
    QCOMPARE(w.test.desktop.opened, QStringList{moved + "/Samples/"});
    w.test.reopenSettings();
    QVERIFY(w.snapshot() != oldRecord);
    QCOMPARE(UnscrambleText(w.snapshot(), "fernmoss"), movedPaths.join('|'));
}

// The record names a file that is gone and there is no Samples folder, so nothing is added and the
// record becomes empty text.
void SampleFilesTest::noSamplesAnywhereAddsNothing()
{
    Window w(TestServices::EmptyAppFolder);
    w.test.settings->write(Settings::Snapshot, ScrambleText("/gone/Samples/a.txt", "fernmoss"));
    w.loadSamples(false);
    QCOMPARE(w.list.count(), 0);
    QCOMPARE(w.snapshot(), QString());
}

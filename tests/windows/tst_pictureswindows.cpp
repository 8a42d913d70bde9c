// The picture step on Windows, from folders named in several scripts: each case's picture
// (made on the Linux side in PARCELWICK_PICTURE_ROOT\in\<folder>\<case>) is copied into
// PARCELWICK_PICTURE_ROOT\out\<folder>\<case>, where the Linux side reads the copies back.
#include "picturebatch.h"
#include "picturecases.h"
#include "pictureplan.h"
#include "testmain.h"
#include "tst_picturequeue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

namespace {
// PARCELWICK_PICTURE_ROOT\<side>\<folder>
QDir pictureFolder(const QString& side)
{
    const QString root = qEnvironmentVariable("PARCELWICK_PICTURE_ROOT");
    return QDir(QDir(root).filePath(side + '/' + PictureCases::Folder));
}

qint64 peakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return qint64(counters.PeakWorkingSetSize);
}

qint64 workingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return qint64(counters.WorkingSetSize);
}
} // namespace

class TestPicturesWindows : public QObject
{
    Q_OBJECT

private:
    QDir m_in;
    QDir m_out;

    QString sourceOf(const PictureCase& pictureCase) const
    {
        return m_in.filePath(pictureCase.name + '/' + pictureCase.file);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("PARCELWICK_PICTURE_ROOT"),
                 "PARCELWICK_PICTURE_ROOT names the folder of the pictures");
        m_in = pictureFolder("in");
        m_out = pictureFolder("out");
        QVERIFY2(m_in.exists(), qPrintable(m_in.path()));
        PictureCopier::initialize();
    }

    void copies_data()
    {
        QTest::addColumn<int>("index");
        const QList<PictureCase> cases = PictureCases::all(false);
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(qPrintable(cases.at(i).name)) << i;
    }

    void copies()
    {
        QFETCH(int, index);
        const PictureCase pictureCase = PictureCases::all(false).at(index);
        const QString source = sourceOf(pictureCase);
        QVERIFY2(QFileInfo(source).isFile(), qPrintable(source));
        const QString out = m_out.filePath(pictureCase.name);

        const QString wrong = PictureCases::copy(pictureCase, source, out);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A folder's copies are packed from its mirror, beside real files of the others: a
    // shortcut in their place would be packed as a file of its own.
    void folderMirroredWithItsOtherFiles()
    {
        PictureCase photo;
        for (const PictureCase& pictureCase : PictureCases::all(false))
            if (pictureCase.name == QLatin1String("JPEG made smaller"))
                photo = pictureCase;
        QVERIFY(!photo.file.isEmpty());
        QTemporaryDir work;
        const QDir folder(m_out.filePath("Mappe 写真"));
        QVERIFY(folder.mkpath("Urlaub"));
        QVERIFY(QFile::copy(sourceOf(photo), folder.filePath("Urlaub/" + photo.file)));
        QFile notes(folder.filePath("Notizen.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("Grüße\n") > 0);
        notes.close();

        const PicturePlan plan({folder.path()}, work.path());
        QCOMPARE(plan.jobs().size(), 1);
        const PictureCopier copier(photo.longestSide, false);
        const QList<PictureOutcome> outcomes = PictureBatch::run(
            copier, plan.jobs(), [](int) {}, [] { return false; });
        QCOMPARE(outcomes.at(0).kind, PictureOutcome::MadeSmaller);
        const QStringList packed = plan.packedFiles(outcomes);
        QCOMPARE(packed.size(), 1);
        const QDir mirror(packed.at(0));
        QCOMPARE(mirror.dirName(), folder.dirName());
        QStringList entries;
        QDirIterator it(mirror.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << mirror.relativeFilePath(it.next());
        entries.sort();
        QCOMPARE(entries, QStringList({"Notizen.txt", "Urlaub/" + photo.copyName}));
        QFile mirrored(mirror.filePath("Notizen.txt"));
        QVERIFY(mirrored.open(QIODevice::ReadOnly));
        QCOMPARE(mirrored.readAll(), QByteArray("Grüße\n"));
        QVERIFY(QFileInfo(mirror.filePath("Urlaub/" + photo.copyName)).size() <
                QFileInfo(sourceOf(photo)).size());
    }
};

// The memory budget with the Windows heap: run in a process of its own, as the test script
// runs every class, so that the peak is the batch's.
class TestPictureMemoryWindows : public QObject
{
    Q_OBJECT

private slots:
    void largeHeicsMadeOneAtATime()
    {
        // libheif holds each whole: under Wine the working set rose by about 160 MB when
        // they were made one after the other, by 280 MB when both were made at once.
        const QDir in(pictureFolder("in").filePath(PictureCases::LargeHeics));
        const QString out = pictureFolder("out").filePath(PictureCases::LargeHeics);
        QList<PictureJob> jobs;
        for (const QString& name : PictureCases::LargeHeicNames)
            jobs.append({in.filePath(name), out + '/' + name});
        PictureCopier::initialize();
        const qint64 before = workingSet();
        const QList<PictureOutcome> outcomes = PictureBatch::run(
            PictureCopier(1280, false), jobs, [](int) {}, [] { return false; });
        const qint64 risenMb = (peakWorkingSet() - before) >> 20;
        for (const PictureOutcome& outcome : outcomes)
            QCOMPARE(outcome.kind, PictureOutcome::MadeSmaller);
        qInfo("peak working set rose by %lld MB for two large HEICs", risenMb);
        QVERIFY2(risenMb < 220, qPrintable(QString::number(risenMb)));
    }
};

int main(int argc, char* argv[])
{
    return runTests<TestPicturesWindows, TestPictureMemoryWindows, PictureQueueTest>(argc, argv);
}

#include "tst_pictureswindows.moc"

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
        const QString root = qEnvironmentVariable("PARCELWICK_PICTURE_ROOT");
        QVERIFY2(!root.isEmpty(), "PARCELWICK_PICTURE_ROOT names the folder of the pictures");
        m_in.setPath(QDir(root).filePath("in/" + PictureCases::Folder));
        m_out.setPath(QDir(root).filePath("out/" + PictureCases::Folder));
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

int main(int argc, char* argv[])
{
    return runTests<TestPicturesWindows, PictureQueueTest>(argc, argv);
}

#include "tst_pictureswindows.moc"

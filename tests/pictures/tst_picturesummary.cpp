/*
 * Checks PictureSummary's closing text and its left-out flag against lists of PictureOutcome, and
 * checks that PicturePlan refuses a folder whose copy cannot be placed in the work folder. Each
 * outcome holds a kind, a path, the byte size before and after, and an optional reason, and the
 * text names files by their base name only.
 */
#include "failure.h"
#include "pictureplan.h"
#include "picturesummary.h"
#include "tst_pictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

void PictureSummaryTest::namesEveryPictureNotMade_data()
{
    using O = PictureOutcome;
    QTest::addColumn<QList<PictureOutcome>>("outcomes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("leftOut");

    // Sizes are in decimal megabytes, so 4 * mb shrunk to mb / 2 reads "4 MB → 500 KB".
    const qint64 mb = 1000000;
    const O smaller{O::MadeSmaller, "/run/IMG_1.jpg", 4 * mb, mb / 2};
    // A list of only unchanged pictures gives an empty text.
    QTest::newRow("nothing changed")
        << QList<O>{{O::Unchanged, "/a/small.jpg", mb, mb}} << QString() << false;
    // The totals span every picture that was read, unchanged ones included: 4 + 1 = 5 MB before
    // and 0.5 + 1 = 1.5 MB after.
    QTest::newRow("made smaller") << QList<O>{smaller, {O::Unchanged, "/a/small.jpg", mb, mb}}
                                  << "Pictures: 1 made smaller, 5 MB → 1.5 MB" << false;
    QTest::newRow("details removed, nothing made smaller")
        << QList<O>{{O::Cleaned, "/run/Logo.png", 6000, 5000}, {O::Unchanged, "/a/b.png", 900, 900}}
        << "Pictures: 1 packed without its details" << false;
    // 4 + 1 + 1 = 6 MB before and 0.5 + 0.5 + 0.5 = 1.5 MB after, with the cleaned count worded in
    // the plural.
    QTest::newRow("made smaller, others' details removed")
        << QList<O>{smaller,
                    {O::Cleaned, "/run/a.png", mb, mb / 2},
                    {O::Cleaned, "/run/b.png", mb, mb / 2}}
        << "Pictures: 1 made smaller, 2 packed without their details, 6 MB → 1.5 MB" << false;
    QTest::newRow("nothing done to the pictures that were read")
        << QList<O>{{O::Unchanged, "/a/small.jpg", mb, mb},
                    {O::Unreadable, "/a/cut.jpg", mb, mb, O::Damaged}}
        << "Packed unchanged, could not be read as pictures: cut.jpg" << false;
    // Unreadable files stay out of the totals, so only the 4 MB picture counts.
    QTest::newRow("a large file that is no picture counts in no size")
        << QList<O>{smaller, {O::Unreadable, "/a/movie.jpg", 20000 * mb, 20000 * mb, O::Damaged}}
        << "Pictures: 1 made smaller, 4 MB → 500 KB\n"
           "Packed unchanged, could not be read as pictures: movie.jpg"
        << false;
    // Reasons are grouped into one line each, with names joined by commas, and each LeftOut file
    // gets a line of its own. Among these rows, only this one holds LeftOut outcomes, and only it
    // sets the flag.
    QTest::newRow("each way a picture was not made, named")
        << QList<O>{{O::Cleaned, "/run/cut.jpg", mb, mb, O::Damaged},
                    {O::Cleaned, "/run/huge.png", mb, mb, O::TooLarge},
                    {O::Unchanged, "/a/vast.png", mb, mb, O::TooLarge},
                    {O::LeftOut, "/a/broken.heic", mb, 0, O::Damaged},
                    {O::LeftOut, "/a/bomb.heic", mb, 0, O::TooLarge}}
        << "Packed without their details, could not be read as pictures: cut.jpg\n"
           "Packed at their own size, too large to make smaller: huge.png, vast.png\n"
           "broken.heic: not packed: its details could not be removed\n"
           "bomb.heic: not packed: its details could not be removed"
        << true;
}

void PictureSummaryTest::namesEveryPictureNotMade()
{
    QFETCH(QList<PictureOutcome>, outcomes);
    QFETCH(QString, text);
    QFETCH(bool, leftOut);
    QCOMPARE(PictureSummary::text(outcomes), text);
    QCOMPARE(PictureSummary::leftOut(outcomes), leftOut);
}

void PictureSummaryTest::folderThatCannotBeMirroredIsNotPackedAsItIs()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Holiday");
    QVERIFY(QDir().mkpath(folder));
    QFile photo(folder + "/IMG_0001.jpg");
    // A three-byte file under a .jpg name; the plan built from its folder is then checked to hold
    // one job.
    QVERIFY(photo.open(QIODevice::WriteOnly) && photo.write("\xFF\xD8\xFF") == 3);
    photo.close();
    const QString work = dir.filePath("work");
    const PicturePlan plan({folder}, work);
    QCOMPARE(plan.jobs().size(), 1);
    // A file where the mirror of the folder goes.
    QVERIFY(QDir().mkpath(work + "/1"));
    QFile blocker(work + "/1/Holiday");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const PictureOutcome cleaned{PictureOutcome::Cleaned, work + "/1/copy.jpg", 3, 3};
    // A cleaned copy needs that copy of the folder, so packedFiles must throw Failure.
    QVERIFY_THROWS_EXCEPTION(Failure, plan.packedFiles({cleaned}));
    const PictureOutcome unchanged{PictureOutcome::Unchanged, photo.fileName(), 3, 3};
    // An unchanged outcome needs no copy, so the original folder is packed by its own path.
    QCOMPARE(plan.packedFiles({unchanged}), QStringList{folder});
}

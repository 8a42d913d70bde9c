/*
 * Runs each picture case on this system. There is one row per case of all(true); each is made in a
 * temporary folder named like PictureCases::Folder, copied with PictureCases::copy and, when a
 * copy is wanted, checked with PictureCaseCheck::problems.
 */
#include "picturecasecheck.h"
#include "picturefixture.h"
#include "tst_pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

void PictureCaseTest::initTestCase()
{
    // Skipping here skips every row of the class.
    if (!PictureFixture::haveTools())
        QSKIP("ImageMagick, exiftool or the vips command is missing");
    PictureCopier::initialize();
}

void PictureCaseTest::copiesOnEverySystem_data()
{
    QTest::addColumn<int>("index");
    const QList<PictureCase> cases = PictureCases::all(true);
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(qPrintable(cases.at(i).name)) << i;
}

// The cases the Windows build runs under Wine, made, copied and checked here.
void PictureCaseTest::copiesOnEverySystem()
{
    QFETCH(int, index);
    // The list is rebuilt for each row, and rows pick their case by index, so all() must return
    // the cases in the same order every time.
    const PictureCase pictureCase = PictureCases::all(true).at(index);
    QTemporaryDir dir;
    const QDir folder(dir.filePath(PictureCases::Folder));
    QVERIFY(PictureCaseCheck::make(pictureCase, folder.filePath("in")));
    const QString source = folder.filePath("in/" + pictureCase.file);
    const QString out = folder.filePath("out");

    const QString wrong = PictureCases::copy(pictureCase, source, out);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // A case that wants no copy has nothing more to check.
    if (pictureCase.copyName.isEmpty())
        return;
    const QString problems =
        PictureCaseCheck::problems(pictureCase, QDir(out).filePath(pictureCase.copyName));
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

#pragma once

#include <QObject>

// One picture's copy, read back.
class PictureCopyTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hundredMegapixelsInBoundedMemory();
    void orientationTurnsThePixels_data();
    void orientationTurnsThePixels();
    void detailsLeftOut_data();
    void detailsLeftOut();
    void kindsOfPicture_data();
    void kindsOfPicture();
    void largeHeicsMadeOneAtATime();
};

// Copies without the details of crafted pictures, read back with exiftool.
class PictureDetailsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void craftedPicturesLoseTheirDetails_data();
    void craftedPicturesLoseTheirDetails();
    void hiddenDetailsLeftOut_data();
    void hiddenDetailsLeftOut();
    void damagedPicturesPackedWithoutDetails_data();
    void damagedPicturesPackedWithoutDetails();
    void notAPictureReadOnlyAtItsStart();
    void hugeInterlacedPngNotDecoded();
    void progressiveJpegHeldWhole();
    void progressiveJpegTooLargeNotDecoded();
};

// What the closing message says of a run's pictures, and what is packed.
class PictureSummaryTest : public QObject
{
    Q_OBJECT
private slots:
    void namesEveryPictureNotMade_data();
    void namesEveryPictureNotMade();
    void folderThatCannotBeMirroredIsNotPackedAsItIs();
};

// The cases the Windows build runs too, on this system.
class PictureCaseTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesOnEverySystem_data();
    void copiesOnEverySystem();
};

// Whole runs through the window: the box, the setting, the archive and the size check.
class PictureRunTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void boxAnswers_data();
    void boxAnswers();
    void settingAnswersWithoutBox();
    void pictureInFolderKeepsItsPlace();
    void smallerPicturesFitOneMessage();
    void pictureWithDetailsThatStayIsLeftOut();
    void answerHoldsWhenItCannotBeKept();
    void nothingLeftToPack();
};

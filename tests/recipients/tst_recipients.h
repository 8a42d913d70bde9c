/*
 * Declares the three QtTest classes for the recipient tests. QtTest runs each private slot as a
 * test function, and a slot ending in _data supplies the rows for the slot of the same name
 * without that suffix.
 */
#pragma once

#include <QObject>

class ListFileTextTest : public QObject
{
    Q_OBJECT
private slots:
    /* Each _data slot here feeds rows to its twin through QFETCH. */
    void entries_data();
    void entries();
    void entriesFedByteByByte_data();
    void entriesFedByteByByte();
    void windows1252MatchesIcu();
    void garbageWithoutLineEndIsOneEntry();
};

class RecipientCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void addOneAddress_data();
    void addOneAddress();
    void samplesAppendThePairEachTime();
    void clearEmptiesEvenWhileBusy();
    void clearOnEmptyListShowsNothing();
};

class LoadAddressesTest : public QObject
{
    Q_OBJECT
private slots:
    void dialogIsSetForListFiles();
    void cancelChangesNothing();
    void loadsRealFile_data();
    void loadsRealFile();
    void filesChosenTogetherLoadInDialogOrder();
    void missingFileShowsFileNotFoundAndNextStillLoads();
    void failedFileIsReportedAtCallingLine_data();
    void failedFileIsReportedAtCallingLine();
    void onlyOrdinaryFilesOfListSizeAreRead_data();
    void onlyOrdinaryFilesOfListSizeAreRead();
    void readFailurePartWayKeepsEarlierEntries();
};

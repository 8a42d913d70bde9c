/*
 * Declares the Qt Test classes for path rules, folder walking, folder listing, the add-files and
 * add-folder commands, the sample record and the list gestures. QTest runs each private slot as
 * one test. A slot ending in _data fills a table, and QTest feeds its rows, one run per row, to
 * the slot with the same name minus the suffix, so every such pair must keep matching names.
 */
#pragma once

#include <QObject>

// Path rules, name tests, the scrambler and file attributes: tables of cases.
class PathRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void normalizeBackslashes_data();
    void normalizeBackslashes();
    void hasUnsafeChars_data();
    void hasUnsafeChars();
    void readableName_data();
    void readableName();
    void matchesPattern_data();
    void matchesPattern();
    void scramble_data();
    void scramble();
    void scrambleRoundTrip_data();
    void scrambleRoundTrip();
    void fileAttributes_data();
    void fileAttributes();
    // Kept apart from fileAttributes because a missing path must raise a Failure instead of giving
    // a number, so it has no table.
    void fileAttributesOfMissingPath();
};

// The folder walk on real trees.
class FolderWalkTest : public QObject
{
    Q_OBJECT
private slots:
    void folderWithoutSubfoldersLeavesListUnchanged();
    void breadthFirstInListingOrder();
    void linkBackToAncestorEndsThere();
    void folderReachedTwiceIsWalkedOnce();
    void hiddenFolderIsWalked();
    void unsafeNamesAreSkippedWithEverythingBelow();
    void typographicNamesAreWalked();
    void deniedFoldersAreDropped();
    void deniedStartFolderIsRemoved();
    // A start folder that does not exist stays in the list, unlike a denied start folder, which is
    // removed.
    void missingStartFolderStaysListed();
    void windowEventsRunDuringTheWalk();
};

// The files of one folder.
class FolderFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void emptyFolderOrNoMatchGivesNoNames();
    void manyFilesInListingOrder();
    void starDotStarTakesEveryFileButNothingElse();
    void patternIgnoresCase();
    void missingFolderGivesNoNames();
    // Each row names an entry in a fresh tree and says whether fileIsOpenable should call it
    // openable.
    void fileIsOpenable_data();
    void fileIsOpenable();
};

// "Add File(s)" and "Clear List".
class AddFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void dialogIsAskedForMultipleFiles();
    void cancelLeavesListUnchanged();
    void chosenFilesAreAdded_data();
    void chosenFilesAreAdded();
    void tooManyFilesShowsMessage();
    void clearListEmptiesTheList();
    void clearListDoesNothingWhileBusy();
};

// "Add All Files In Folder".
class AddFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void cancelledExtensionStopsAndSavesNothing();
    void cancelledFolderKeepsTheExtension();
    void lastAnswersAreOffered();
    void addsOpenableFilesLevelByLevel();
    void extensionSelectsFiles();
    void extensionAnswers_data();
    void extensionAnswers();
    void leftOutNamesAreReported();
    void leftOutBeyondTheFirstFewAreCounted();
    void busyDuringTheScan();
    void sameFolderTwiceListsFilesTwice();
};

// The sample record and "Load Sample/Example Files".
class SampleFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void recordHoldsScrambledPaths();
    void emptySampleFolderRecordsEmptyText();
    void buttonAddsRecordedFilesOnce();
    void missingAndDifferentlyCasedPaths();
    void yesOpensTheSampleFolder();
    void absentRecordIsTakenAtTheClick();
    void movedApplicationFolderIsRecordedAgain();
    void noSamplesAnywhereAddsNothing();
};

// The gestures on the real list widget.
class GesturesTest : public QObject
{
    Q_OBJECT
private slots:
    void dragCarriesTheText_data();
    void dragCarriesTheText();
    void dragOntoDuplicateDoesNothing();
    void dragScrollsNearScreenRows_data();
    void dragScrollsNearScreenRows();
    void pressOnEmptySpaceNeedsAnEarlierItemClick();
    void removedDragItemCountsAsNone();
    void dragPointer();
    void doubleClickRemovesSelected();
    // Each row pairs a key and its modifiers with the list expected after pressing them while the
    // second entry is selected.
    void deleteKey_data();
    void deleteKey();
    void removalRefusedWhileBusy();
    void pointerUpkeep();
    void dropsOfFilesAndFolders();
    void dropsOfOtherDataAreRefused_data();
    void dropsOfOtherDataAreRefused();
};

#pragma once

#include <QObject>

class RunAndWaitTest : public QObject
{
    Q_OBJECT
private slots:
    void waitingDisplay_data();
    void waitingDisplay();
    void windowStyle_data();
    void windowStyle();
    void programEndingAtOnceCostsOnePass();
    void exitCodeAndLastErrorLine_data();
    void exitCodeAndLastErrorLine();
    void programThatCannotStart_data();
    void programThatCannotStart();
    void standardInputAndOutput();
    void itemCountZeroFailsAtTheFirstValue();
};

class ZipAndComposeTest : public QObject
{
    Q_OBJECT
private slots:
    void threeRecipientsEndToEnd();
    void sameFileOrFolderPackedOnce_data();
    void sameFileOrFolderPackedOnce();
    void earlyEnds_data();
    void earlyEnds();
    void archiverFailures_data();
    void archiverFailures();
    void failureAtEachCall_data();
    void failureAtEachCall();
    void secondClickDuringRunDoesNothing();
    void bodyTooLongForTheMailProgram();
    void runFolderFallsBackToCache();
    void draftsNotOpened_data();
    void draftsNotOpened();
    void messagesOneAfterAnother_data();
    void messagesOneAfterAnother();
};

// Runs under the real handlers: what a run sends, closing during a run, run folders.
class RunTest : public QObject
{
    Q_OBJECT
private slots:
    void runSendsWhatStartSaw_data();
    void runSendsWhatStartSaw();
    void blankRecipientsAreSkippedAndCounted();
    void closingDuringRun_data();
    void closingDuringRun();
    void abandonedRunFoldersAreRemoved();
};

// Runs whose messages would be over the size limit, or that would open many windows.
class SplitRunTest : public QObject
{
    Q_OBJECT
private slots:
    void sizeQuestion_data();
    void sizeQuestion();
    void everyProgramGetsItsPart_data();
    void everyProgramGetsItsPart();
    void fileTooLargeAloneIsNamed_data();
    void fileTooLargeAloneIsNamed();
    void archiverOutputNamesOnlyArchivesBeside();
    void manyMessagesQuestion_data();
    void manyMessagesQuestion();
    void unclearSettingsAreToldOnce();
    void failuresLeaveNoPart_data();
    void failuresLeaveNoPart();
    void longFileListThroughStandardInput();
    void stopFinishesTheRecipient();
};

class MessageSizeTest : public QObject
{
    Q_OBJECT
private slots:
    void estimateCoversTheDraft_data();
    void estimateCoversTheDraft();
    void largestAttachmentFillsTheLimit_data();
    void largestAttachmentFillsTheLimit();
    void overheadAtTheLimitLeavesNothing();
    void limitSettings_data();
    void limitSettings();
    void sizesInWords_data();
    void sizesInWords();
};

// Nothing half-written is left under a message's name, and nothing is left over.
class NothingHalfMadeTest : public QObject
{
    Q_OBJECT
private slots:
    void draftsFolderFails_data();
    void draftsFolderFails();
    void fullTemporaryFolderChangesNothing();
    void abandonedFilesAreRemovedAtStart();
    void runSharesOneStagedCopy();
    void sharedCopyKinds_data();
    void sharedCopyKinds();
};

class DraftMessageTest : public QObject
{
    Q_OBJECT
private slots:
    void valuesTravelAsData_data();
    void valuesTravelAsData();
    void streamedAsWritten_data();
    void streamedAsWritten();
    void manyMessagesNeverCollide();
    void unwritableFolderIsUnavailable();
    void draftsFolderSetting_data();
    void draftsFolderSetting();
    void fileUrlIsAbsoluteAndEncoded_data();
    void fileUrlIsAbsoluteAndEncoded();
    void draftsFolderAsWritten_data();
    void draftsFolderAsWritten();
    void draftsFolderNames_data();
    void draftsFolderNames();
};

// Files and folders that hold the user's files or texts are the owner's alone.
class PrivateFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void stagedCopiesAndBodyFiles_data();
    void stagedCopiesAndBodyFiles();
    void drafts_data();
    void drafts();
    void runFolderOfAnInstalledCopy();
    void runFolderNamesTheRealReason();
};

class CommandLineClientTest : public QObject
{
    Q_OBJECT
private slots:
    void hostileValuesArriveIntact_data();
    void hostileValuesArriveIntact();
    void missingProgramIsUnavailable();
    void automaticChoice_data();
    void automaticChoice();
    void oldStagedCopiesAreRemoved();
};

// The texts shown when the chosen mail program cannot be driven.
class MailTextsTest : public QObject
{
    Q_OBJECT
private slots:
    void unavailableProgramIsNamed_data();
    void unavailableProgramIsNamed();
    void windowsWordingStaysClassic();
};

class ThunderbirdProfileTest : public QObject
{
    Q_OBJECT
private slots:
    void readiness_data();
    void readiness();
    void automaticChoicePassesOverProgramsWithoutAccount_data();
    void automaticChoicePassesOverProgramsWithoutAccount();
};

// Values longer than a command line takes.
class CommandLineLimitsTest : public QObject
{
    Q_OBJECT
private slots:
    void longBodyArrivesWhole_data();
    void longBodyArrivesWhole();
    void longBodyRefusedWhereNoFileIsRead();
    void processThatCannotStartSaysWhy();
};

// Entries holding several addresses, through every backend.
class AddressListTest : public QObject
{
    Q_OBJECT
private slots:
    void severalAddressesInOneEntry_data();
    void severalAddressesInOneEntry();
};

class OutlookCheckTest : public QObject
{
    Q_OBJECT
private slots:
    void adviceAndEndWhenNothingCanBeDriven();
    void nothingShownWhenAvailable();
};

// A listed file that the archiver may not read. Permissions deny root nothing, so as
// root the test runs itself again as the unprivileged user "nobody".
class UnreadableFileTest : public QObject
{
    Q_OBJECT
public:
    // Set in the environment of the unprivileged run, which runs this class alone.
    static constexpr const char* OnlyVariable = "PARCELWICK_UNPRIVILEGED_RUN";
private slots:
    void unreadableListedFile();
};

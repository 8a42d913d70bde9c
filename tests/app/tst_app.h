/*
 * Declares the app's test classes. Each is a QObject whose private slots Qt Test runs as test
 * functions, in the order they are declared here. A slot ending in _data adds rows, and the slot
 * of the same name without the suffix runs once for each row. Q_OBJECT is needed so that moc makes
 * the slots visible to the test runner.
 */
#pragma once

#include <QObject>

/* Its slots check the wording of the error box and how Procedure carries on after a step throws;
   tst_procedure.cpp defines them. */
class ProcedureTest : public QObject
{
    Q_OBJECT
private slots:
    void errorText_data();
    void errorText();
    void failedStatementShowsBoxAndResumes();
    void failedConditionRunsThenBranch();
    void valueFallsBackAfterFailure();
};

class SettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void freshStoreGivesDefaults_data();
    void freshStoreGivesDefaults();
    void roundTrip_data();
    void roundTrip();
    void writeIsOnDiskAtOnce();
    void sectionsAreSeparate();
    void failedWriteRaisesFailure();
    void newFileIsTheOwnersAlone();
    void handWrittenFileIsNarrowedWhenWritten();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
    void copiesOfOneSecondDoNotClash();
};

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void firstStartStoresDefaults();
    void restoresRecipients_data();
    void restoresRecipients();
    void closingSavesRecipients_data();
    void closingSavesRecipients();
    void everyChangeIsSaved();
    void failingStepIsReportedAndStartupGoesOn();
    void handCursorLoadedWhenShipped();
};

/* Defined in tst_savedvalues.cpp. These tests drive a wired window over a real settings file and
   read the values back from disk. */
class SavedValuesTest : public QObject
{
    Q_OBJECT
private slots:
    void quickChangesAreWrittenTogether();
    void steadyTypingIsWrittenAlongTheWay();
    void recipientListIsSavedAtEveryChange();
    void closeWritesWhatIsPending();
    void failedWriteIsTriedAgainByTheNextChange();
    void unwritableSettingsAreToldOnceAtClose();
    void windowGoesWithoutAChange();
    void damagedSettingsAreResetOnce();
};

/* Defined in tst_form1.cpp. These tests cover layout, fonts, cursors, skin colours and the title
   of the main window. */
class Form1Test : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void windowFrame();
    void tabOrder();
    void hoverRule_data();
    void hoverRule();
    void hoverWithoutHandCursor();
    void skinColours_data();
    void skinColours();
    void applicationTitle_data();
    void applicationTitle();
    void progressBarShowsTextVerbatim();
    void longEntryKeptWholeShownCut();
    void captionsStayWholeInAWideFont_data();
    void captionsStayWholeInAWideFont();
};

class ShownTextTest : public QObject
{
    Q_OBJECT
private slots:
    void fromOutside_data();
    void fromOutside();
    void boxesShowOutsideTextAsPlainText_data();
    void boxesShowOutsideTextAsPlainText();
    void passwordPromptKeepsItsOrder();
    void boxesShowTheirWholeTitle_data();
    void boxesShowTheirWholeTitle();
};

class SettingsWordingTest : public QObject
{
    Q_OBJECT
private slots:
    void messagesNamePlacesAsTheSystemDoes_data();
    void messagesNamePlacesAsTheSystemDoes();
    void thisSystemsWords();
};

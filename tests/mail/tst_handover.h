#pragma once

#include <QObject>

// Messages handed to a mail program one after another, on a session bus of the test's
// own, with a stand-in program that comes up slowly.
class HandOverTest : public QObject
{
    Q_OBJECT
private slots:
    void slowStartingProgramGetsEveryMessage();
    void failedHandOversAreReported_data();
    void failedHandOversAreReported();
    void alarmDaemonIsNotEvolution();
    void programThatNeverComesUpEndsTheRun();
    void namelessProgramIsUpOnceAHandOverSucceeds();
    void stopEndsTheWaitAtOnce();
};

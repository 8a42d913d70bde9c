#pragma once

#include <QObject>

// The built program under a real X server, driven like a person would drive it.
class RealProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void samplesToDraftsFolder();
    void startupAdviceNamesTheChosenProgram_data();
    void startupAdviceNamesTheChosenProgram();
    void runBoxNamesTheReason();
    void fileSizeLimitIsAWriteFailure();
    void partsToDraftsFolder();
    void twoInstancesAtOnce_data();
    void twoInstancesAtOnce();
    void killedDuringRun_data();
    void killedDuringRun();
    void endedBySignalDuringRun_data();
    void endedBySignalDuringRun();
};

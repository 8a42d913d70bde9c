#pragma once

#include <QObject>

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

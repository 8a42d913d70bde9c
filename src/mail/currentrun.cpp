/*
 * Keeps one process-wide state that the object's life sets to Working and back to None, so static
 * calls see the run without holding the object.
 */
#include "currentrun.h"

#include "dialogs.h"

CurrentRun::State CurrentRun::s_state = CurrentRun::State::None;

CurrentRun::CurrentRun()
{
    s_state = State::Working;
}

CurrentRun::~CurrentRun()
{
    s_state = State::None;
}

bool CurrentRun::underWay()
{
    return s_state != State::None;
}

void CurrentRun::workDone()
{
    // A run already told to stop stays Stopping, so stopRequested keeps reporting it.
    if (s_state == State::Working)
        s_state = State::Ending;
}

bool CurrentRun::stopRequested()
{
    return s_state == State::Stopping;
}

void CurrentRun::stop()
{
    if (s_state == State::Working)
        s_state = State::Stopping;
}

bool CurrentRun::mayClose(Dialogs& dialogs)
{
    if (s_state != State::Working)
        return true;
    if (!dialogs.askYesNo(QStringLiteral("Messages are still being prepared. Stop and close?")))
        return false;
    // The run may have finished its work while the question was open.
    if (s_state == State::Working)
        s_state = State::Stopping;
    return true;
}

#pragma once

class Dialogs;

// The run of zip-and-compose under way in this process, if any. The window keeps
// processing events while a run works, so a second click or a close of the window can
// arrive meanwhile: the click is ignored, the close asks whether to stop the run.
class CurrentRun
{
public:
    // A run is under way for the life of the object, working until workDone().
    CurrentRun();
    ~CurrentRun();
    CurrentRun(const CurrentRun&) = delete;
    CurrentRun& operator=(const CurrentRun&) = delete;

    static bool underWay();
    // Everything is composed and cleaned up; only the closing message is left.
    void workDone();
    // The user chose to stop the run while closing the window.
    static bool stopRequested();

    // For the window about to close: while a run is working, asks whether to stop it.
    // True when the window may close, the run then being told to stop.
    static bool mayClose(Dialogs& dialogs);
    // The program is told to end: a run still working stops without asking.
    static void stop();

private:
    enum class State
    {
        None,
        Working,
        Ending,
        Stopping
    };
    static State s_state;
};

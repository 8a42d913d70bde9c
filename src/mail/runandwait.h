#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <QString>
#include <QStringList>

class ProgressBar;

// What one RunAndWait call left behind.
struct ProgramRun
{
    // Added to the system's error number when the program could not be started.
    static constexpr int StartFailureBase = -2147221504;

    int result = 0; // the exit code, or the start's error number + StartFailureBase
    bool started = false;
    bool crashed = false;
    bool stopped = false;  // ended early because a stop was requested
    QString lastErrorLine; // the last line the program wrote to its error output
    QByteArray standardOutput;
    QString startError; // the system's reason when the program could not be started
};

// Window styles 0 (hidden) to 6; other values, or none, count as 6. The program
// runs without a window here whatever the style.
int ValidWindowStyle(std::optional<int> windowStyle);

// The bar value of the waiting display at value step k (0 at tick 50, 1 at tick 200,
// ...). Throws Failure 11 for an item count of 0.
double WaitingValue(int k, int startValue, int itemCount);

// Starts program with its arguments (no shell) and waits until it has ended: one
// pass every passInterval, processing the window's events several times a pass.
// With a bar, from pass 50 on its caption counts the waiting passes and every 150
// passes its value climbs by one step towards this run's share of the bar; at the
// end the caption is the base caption again ("Progress Bar" when that is empty).
// Failures after the start (the bar rejecting a value) are thrown to the caller.
// When stopRequested says so at the end of a pass, the program is ended and the wait
// returns at once. standardInput is fed to the program while the window goes on, then
// its input is closed; without it the program reads an empty input.
ProgramRun RunAndWait(const QString& program, const QStringList& arguments,
                      std::optional<int> windowStyle, ProgressBar* bar, const QString& baseCaption,
                      int startValue, int itemCount, std::chrono::milliseconds passInterval,
                      const std::function<bool()>& stopRequested = {},
                      const QByteArray& standardInput = {});

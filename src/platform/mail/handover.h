#pragma once

#include "failure.h"

#include <chrono>
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

// Hands messages to a mail program one after another and waits for each. A hand-over is
// a process (the program's compose command, or the desktop's opener for a draft) that
// passes the message to the running program and ends; its exit says whether the program
// took it. When the program is not running, the hand-over becomes the program itself and
// runs on: it is left running once the program answers on the session bus, and only then
// does the next hand-over start, since a program still coming up refuses them (Thunderbird
// loses them behind its "already running, but is not responding" box). The event loop runs
// while a hand-over is waited for.
class HandOver
{
public:
    struct Limits
    {
        // For the program to come up and answer.
        std::chrono::milliseconds startUp = std::chrono::seconds(120);
        // For one hand-over to a program that answers.
        std::chrono::milliseconds handOver = std::chrono::seconds(60);
        // A hand-over to a program that has no bus name to ask counts as taken when it
        // still runs after this long: the opener is then showing the message itself.
        std::chrono::milliseconds showing = std::chrono::seconds(10);
        std::chrono::milliseconds pass{50};
    };

    // The program could not be started at all; nothing was handed over.
    class NotStarted : public Failure
    {
        using Failure::Failure;
    };

    HandOver() = default;
    explicit HandOver(Limits limits) : m_limits(limits) {}
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // Runs program with arguments and waits until the message is taken. busName is the
    // start of the session-bus name the running mail program owns ("" when unknown);
    // name is the program as people know it, for messages. Throws NotStarted, or Failure
    // with the reason when the hand-over failed or did not end in time.
    void run(const QString& name, const QString& program, const QStringList& arguments,
             const QString& busName);

    void setLimits(const Limits& limits) { m_limits = limits; }

    // Whether a program owns a session-bus name starting with busName; false without a bus.
    static bool answers(const QString& busName);

private:
    void reapReleased();

    Limits m_limits;
    // Hand-overs that became the mail program and run on; reaped once they end.
    std::vector<pid_t> m_released;
};

#pragma once

#include "failure.h"

#include <chrono>
#include <functional>
#include <optional>
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

class HandOverProcess;
class ProgramBusName;

// Hands messages to a mail program one after another and waits for each. A hand-over is
// a process (the program's compose command, or the desktop's opener for a draft) that
// passes the message to the running program and ends; its exit says whether the program
// took it. When the program is not running, the hand-over becomes the program itself and
// runs on: it is left running once the program answers on the session bus, and only then
// does the next hand-over start, since a program still coming up refuses them (Thunderbird
// loses them behind its "already running, but is not responding" box). The event loop runs
// while a hand-over is waited for.
//
// A limit ends our wait, never a program the user may see: a hand-over is ended only when
// the program's bus name is owned outside its session, so that it is a compose command
// that hangs, not the program. A program that owns no name it can be known by (packaged
// as a Snap or Flatpak) is known to be up once a hand-over to it ends with success. When
// the program does not come up, the rest of the run starts no more hand-overs.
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

    HandOver();
    explicit HandOver(Limits limits);
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // Runs program with arguments and waits until the message is taken. busName is the
    // session-bus name the running mail program owns, as ProgramBusName takes it ("" when
    // unknown); name is the program as people know it, for messages. Throws NotStarted,
    // or Failure with the reason when the hand-over failed, did not end in time, the
    // program did not come up or the run was stopped.
    void run(const QString& name, const QString& program, const QStringList& arguments,
             const QString& busName);

    void setLimits(const Limits& limits) { m_limits = limits; }
    // A run of messages begins: what earlier runs found of the program counts no more,
    // and stop says when the user has stopped the run, which ends the wait at once.
    void beginRun(std::function<bool()> stop);
    void endRun();
    // Why a message this run handed over may not be shown: the program was started with
    // it but never answered. "" when no message is in doubt.
    const QString& doubt() const { return m_doubt; }
    // Why no more hand-overs are started this run: the program did not come up.
    std::optional<QString> notUp() const;

    // Whether a program owns busName (as ProgramBusName takes it); false without a bus.
    static bool answers(const QString& busName);

private:
    enum class Program
    {
        Unknown,
        Up,          // it answers on the bus, or a hand-over to it ended with success
        Unconfirmed, // started with a message, but it has not answered yet
        NotUp        // it did not come up; no more hand-overs this run
    };
    struct Wait;

    // True when the program is known to have taken the message, false when it is taken
    // as far as can be told; throws Failure otherwise.
    bool waitFor(HandOverProcess& child, const Wait& wait);
    void timedOut(HandOverProcess& child, const Wait& wait);
    void release(HandOverProcess& child);
    void reapReleased();

    Limits m_limits;
    Program m_program = Program::Unknown;
    QString m_notUpReason;
    QString m_doubt;
    std::function<bool()> m_stop;
    // Hand-overs that became the mail program and run on; reaped once they end.
    std::vector<pid_t> m_released;
};

#include "handover.h"

#include "handoverprocess.h"
#include "programbusname.h"

#include <QEventLoop>
#include <QTimer>
#include <sys/wait.h>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// Lets the event loop run for a while. Once the program has been told to quit, event
// loops return at once: the rest of the pause is slept, so that no wait ever spins.
void pause(std::chrono::milliseconds length)
{
    const auto until = Clock::now() + length;
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
    const auto left = until - Clock::now();
    if (left > Clock::duration::zero())
        std::this_thread::sleep_for(left);
}

qint64 seconds(std::chrono::milliseconds length)
{
    return std::chrono::duration_cast<std::chrono::seconds>(length).count();
}
} // namespace

struct HandOver::Wait
{
    QString name;
    ProgramBusName bus;
    bool named = false; // a program owned the name when the hand-over started
    bool probe = false; // the first hand-over since a start that did not answer
    std::chrono::milliseconds limit{};
    Clock::time_point started;
};

HandOver::HandOver() = default;
HandOver::HandOver(Limits limits) : m_limits(limits) {}
HandOver::~HandOver() = default;

bool HandOver::answers(const QString& busName)
{
    return ProgramBusName(busName).answers();
}

void HandOver::beginRun(std::function<bool()> stop)
{
    m_stop = std::move(stop);
    m_program = Program::Unknown;
    m_notUpReason.clear();
    m_doubt.clear();
}

void HandOver::endRun()
{
    m_stop = nullptr;
}

std::optional<QString> HandOver::notUp() const
{
    if (m_program != Program::NotUp)
        return std::nullopt;
    return m_notUpReason;
}

void HandOver::reapReleased()
{
    std::erase_if(m_released, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void HandOver::release(HandOverProcess& child)
{
    if (!child.ended())
        m_released.push_back(child.pid());
}

void HandOver::run(const QString& name, const QString& program, const QStringList& arguments,
                   const QString& busName)
{
    reapReleased();
    if (m_stop && m_stop())
        throw Failure(QStringLiteral("The run was stopped before %1 took the message").arg(name));
    if (m_program == Program::NotUp)
        throw Failure(m_notUpReason);
    Wait wait;
    wait.name = name;
    wait.bus = ProgramBusName(ProgramBusName::busAvailable() ? busName : QString());
    wait.named = wait.bus.answers();
    wait.probe = !wait.named && m_program == Program::Unconfirmed;
    const bool up = wait.named || m_program == Program::Up;
    wait.limit = up || wait.probe ? m_limits.handOver : m_limits.startUp;
    HandOverProcess child(program, arguments);
    wait.started = Clock::now();
    if (waitFor(child, wait)) {
        m_program = Program::Up;
        m_doubt.clear();
    }
}

bool HandOver::waitFor(HandOverProcess& child, const Wait& wait)
{
    for (;;) {
        if (child.ended()) {
            if (child.succeeded())
                return true;
            if (wait.probe) {
                m_program = Program::NotUp;
                throw Failure(m_notUpReason);
            }
            throw Failure(QStringLiteral("%1 did not take the message: %2")
                              .arg(wait.name, child.howItEnded()));
        }
        if (m_stop && m_stop()) {
            // Whatever it is, it may be showing the message: it runs on.
            release(child);
            throw Failure(
                QStringLiteral("The run was stopped before %1 took the message").arg(wait.name));
        }
        if (wait.named ? wait.bus.ownerSession() == child.pid() : wait.bus.answers()) {
            // The program is up with the message: this hand-over became the program, or it
            // hands the message to a program that has just come up.
            release(child);
            return true;
        }
        const auto waited = Clock::now() - wait.started;
        if (wait.bus.isEmpty() && waited >= m_limits.showing) {
            // The opener shows the message itself and runs until the user closes it.
            release(child);
            return false;
        }
        if (waited >= wait.limit) {
            timedOut(child, wait);
            return false;
        }
        pause(m_limits.pass);
    }
}

void HandOver::timedOut(HandOverProcess& child, const Wait& wait)
{
    const QString late = QStringLiteral("%1 did not take the message within %2 seconds")
                             .arg(wait.name)
                             .arg(seconds(wait.limit));
    if (wait.named) {
        // The program answers and this hand-over hangs. It is only our compose command while
        // the program owns its name in another session; else it may be the program itself.
        const auto owner = wait.bus.ownerSession();
        if (owner && *owner != child.pid())
            child.end();
        else
            release(child);
        throw Failure(late);
    }
    release(child);
    if (wait.probe) {
        m_program = Program::NotUp;
        throw Failure(m_notUpReason);
    }
    if (m_program == Program::Up) {
        // Nothing tells whether the program still runs and this hand-over hangs, or the
        // program ended and this hand-over became it: the next one shows.
        m_program = Program::Unconfirmed;
        m_notUpReason = QStringLiteral("%1 no longer takes messages: a hand-over did not end "
                                       "within %2 seconds")
                            .arg(wait.name)
                            .arg(seconds(wait.limit));
        throw Failure(late);
    }
    // Started with the message, the program runs but has not answered: up without a name
    // of its own, or stuck. It has the message; the next hand-over shows whether it is up.
    m_program = Program::Unconfirmed;
    m_notUpReason = QStringLiteral("%1 did not come up: it did not answer within %2 seconds of "
                                   "being started")
                        .arg(wait.name)
                        .arg(seconds(wait.limit));
    m_doubt = QStringLiteral("%1 was started with a message but did not answer within %2 "
                             "seconds; see whether it shows that message.")
                  .arg(wait.name)
                  .arg(seconds(wait.limit));
}

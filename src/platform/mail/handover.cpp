#include "handover.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One hand-over process, in a session of its own (it may become the mail program and
// outlive us), its standard error kept in an unnamed file for the reason of a failure.
class Child
{
public:
    Child(const QString& program, const QStringList& arguments)
    {
        QByteArray errorName = QFile::encodeName(QDir::tempPath()) + "/parcelwick-handover-XXXXXX";
        m_errors = ::mkostemp(errorName.data(), O_CLOEXEC);
        if (m_errors >= 0)
            ::unlink(errorName.constData());

        std::vector<QByteArray> encoded{QFile::encodeName(program)};
        for (const QString& argument : arguments)
            encoded.push_back(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& value : encoded)
            argv.push_back(value.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (m_errors >= 0)
            posix_spawn_file_actions_adddup2(&actions, m_errors, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);
        const int error =
            ::posix_spawn(&m_pid, argv.front(), &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            m_pid = -1;
            throw HandOver::NotStarted(
                QStringLiteral("%1 could not be started: %2").arg(program, systemError(error)));
        }
    }
    ~Child()
    {
        if (m_errors >= 0)
            ::close(m_errors);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    bool ended()
    {
        if (m_ended)
            return true;
        int status = 0;
        const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
        if (result == m_pid || (result < 0 && errno == ECHILD)) {
            m_ended = true;
            m_status = status;
        }
        return m_ended;
    }
    bool succeeded() const { return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }
    // How it ended, with the last line it wrote to standard error.
    QString howItEnded() const
    {
        QString how = WIFSIGNALED(m_status)
                          ? QStringLiteral("it was ended by signal %1 (%2)")
                                .arg(WTERMSIG(m_status))
                                .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(m_status))))
                          : QStringLiteral("it ended with exit code %1").arg(WEXITSTATUS(m_status));
        const QString said = lastErrorLine();
        return said.isEmpty() ? how : how + QStringLiteral(": ") + said;
    }
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_ended = true;
    }

private:
    QString lastErrorLine() const
    {
        if (m_errors < 0)
            return {};
        const off_t size = ::lseek(m_errors, 0, SEEK_END);
        const off_t from = size > 4096 ? size - 4096 : 0;
        QByteArray tail(int(size - from), '\0');
        if (::pread(m_errors, tail.data(), tail.size(), from) != tail.size())
            return {};
        const QList<QByteArray> lines = tail.trimmed().split('\n');
        return QString::fromLocal8Bit(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
    }

    pid_t m_pid = -1;
    int m_errors = -1;
    bool m_ended = false;
    int m_status = 0;
};

void pause(std::chrono::milliseconds length)
{
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 seconds(std::chrono::milliseconds length)
{
    return std::chrono::duration_cast<std::chrono::seconds>(length).count();
}
} // namespace

namespace {
// The session bus of the environment as it is now; a lost connection is made anew.
std::optional<QDBusConnection> sessionBus()
{
    // Only a bus that is there: none is launched for the asking.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
        return std::nullopt;
    static const QString Name = QStringLiteral("parcelwick-handover");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, Name);
    if (bus.isConnected() && bus.interface())
        return bus;
    QDBusConnection::disconnectFromBus(Name);
    return std::nullopt;
}
} // namespace

bool HandOver::answers(const QString& busName)
{
    const auto bus = busName.isEmpty() ? std::nullopt : sessionBus();
    if (!bus)
        return false;
    const QStringList names = bus->interface()->registeredServiceNames().value();
    for (const QString& owned : names) {
        if (owned.startsWith(busName))
            return true;
    }
    return false;
}

void HandOver::reapReleased()
{
    std::erase_if(m_released, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void HandOver::run(const QString& name, const QString& program, const QStringList& arguments,
                   const QString& busName)
{
    reapReleased();
    // Without a session bus there is no asking whether the program answers.
    const QString askable = sessionBus() ? busName : QString();
    const bool upBefore = answers(askable);
    Child child(program, arguments);
    const auto started = Clock::now();
    const auto limit = upBefore ? m_limits.handOver : m_limits.startUp;
    for (;;) {
        if (child.ended()) {
            if (child.succeeded())
                return;
            throw Failure(
                QStringLiteral("%1 did not take the message: %2").arg(name, child.howItEnded()));
        }
        const auto waited = Clock::now() - started;
        if (!upBefore && answers(askable)) {
            // This hand-over is the program itself, now up with the message.
            m_released.push_back(child.pid());
            return;
        }
        if (askable.isEmpty() && waited >= m_limits.showing) {
            // The opener shows the message itself and runs until the user closes it.
            m_released.push_back(child.pid());
            return;
        }
        if (waited >= limit) {
            if (upBefore) {
                // A hand-over to a running program that hangs is no program of the user's.
                child.kill();
                throw Failure(QStringLiteral("%1 did not take the message within %2 seconds")
                                  .arg(name)
                                  .arg(seconds(limit)));
            }
            // It may be the program still coming up (a first-start assistant): left running.
            m_released.push_back(child.pid());
            throw Failure(QStringLiteral("%1 did not answer within %2 seconds of being started")
                              .arg(name)
                              .arg(seconds(limit)));
        }
        pause(m_limits.pass);
    }
}

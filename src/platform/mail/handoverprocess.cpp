/*
 * Starts one hand-over with posix_spawn in a session of its own. Its standard input and output go
 * to /dev/null, and its standard error goes to an unlinked temporary file. ended() polls without
 * blocking and records the wait status once, so succeeded() and howItEnded() mean something only
 * after ended() has returned true. howItEnded() adds the last saved standard-error line to the
 * signal or exit code. end() sends SIGTERM first and SIGKILL after about two seconds.
 */
#include "handoverprocess.h"

#include "handover.h"
#include "showntext.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

HandOverProcess::HandOverProcess(const QString& program, const QStringList& arguments)
{
    // mkostemp fills in the six X's and opens the file close-on-exec, so only the child's
    // descriptor 2, made by dup2, keeps it across exec. Unlinking at once leaves a nameless file
    // that disappears when both descriptors close. When it cannot be made, m_errors stays negative
    // and the child inherits this process's standard error.
    QByteArray errorName = QFile::encodeName(QDir::tempPath()) + "/parcelwick-handover-XXXXXX";
    m_errors = ::mkostemp(errorName.data(), O_CLOEXEC);
    if (m_errors >= 0)
        ::unlink(errorName.constData());

    // The program path is encoded as a file name and the arguments as UTF-8. argv points into
    // encoded, so encoded must outlive the spawn call.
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
    // The child starts with no signal blocked and with SIGPIPE and SIGXFSZ at their default
    // action, whatever this process blocks or ignores. SETSID keeps it out of our session, so it
    // can outlive us.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawn does not search PATH, so program must be a path. It returns an error number
    // rather than setting errno, and that number goes into the message.
    const int error =
        ::posix_spawn(&m_pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The error file is closed here because the destructor does not run when the constructor
    // throws.
    if (error != 0) {
        m_pid = -1;
        if (m_errors >= 0)
            ::close(m_errors);
        throw HandOver::NotStarted(QStringLiteral("%1 could not be started: %2")
                                       .arg(program, QString::fromLocal8Bit(std::strerror(error))));
    }
}

HandOverProcess::~HandOverProcess()
{
    if (m_errors >= 0)
        ::close(m_errors);
}

// WNOHANG makes this a poll: a result of 0 means still running. ECHILD means there is no such
// child left to reap; that case also counts as ended, with status 0.
bool HandOverProcess::ended()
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

bool HandOverProcess::succeeded() const
{
    return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
}

// For a process killed by SIGTERM this gives "it was ended by signal 15" and the system's name for
// it. Then comes ": " and the last standard-error line, when there is one.
QString HandOverProcess::howItEnded() const
{
    QString how = WIFSIGNALED(m_status)
                      ? QStringLiteral("it was ended by signal %1 (%2)")
                            .arg(WTERMSIG(m_status))
                            .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(m_status))))
                      : QStringLiteral("it ended with exit code %1").arg(WEXITSTATUS(m_status));
    const QString said = lastErrorLine();
    return said.isEmpty() ? how : how + QStringLiteral(": ") + said;
}

// Polls ended() every 20 ms for up to 2 seconds after SIGTERM. A process still running then is
// killed and reaped with a blocking waitpid.
void HandOverProcess::end()
{
    using namespace std::chrono_literals;
    ::kill(m_pid, SIGTERM);
    for (auto waited = 0ms; waited < 2000ms && !ended(); waited += 20ms)
        std::this_thread::sleep_for(20ms);
    if (!ended()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_ended = true;
    }
}

// Reads at most the last 4096 bytes, so the cost stays the same for a long error output. The tail
// is trimmed and split, and the last line is returned: "warn\nerror: bad\n\n" gives "error: bad".
// A short read gives an empty string.
QString HandOverProcess::lastErrorLine() const
{
    if (m_errors < 0)
        return {};
    const off_t size = ::lseek(m_errors, 0, SEEK_END);
    const off_t from = size > 4096 ? size - 4096 : 0;
    QByteArray tail(int(size - from), '\0');
    if (::pread(m_errors, tail.data(), tail.size(), from) != tail.size())
        return {};
    const QList<QByteArray> lines = tail.trimmed().split('\n');
    return ShownText::fromOutside(
        QString::fromLocal8Bit(lines.isEmpty() ? QByteArray() : lines.last()).trimmed());
}

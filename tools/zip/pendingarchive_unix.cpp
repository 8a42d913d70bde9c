/*
 * Gives each archive of a set its own locked temporary file and publishes the whole set at once.
 * Each PendingArchive pushes a CleanupSlot onto g_slots, a list the signal handler walks to unlink
 * every temporary still armed. finish only flushes and closes, so a file stays armed until
 * publishArchives renames it and clears its flag. The first archive of a run, serial 0, also
 * sweeps away temporaries left by dead processes.
 */
#include "pendingarchive.h"
#include "pendingnames.h"
#include "zipfailure.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ziptool {

namespace fs = std::filesystem;
using namespace pendingnames;

// A temporary file's path for the signal handler, which may only make plain calls. Slots
// are only ever added (by the thread that writes the archives), never freed: a run has
// few archives.
struct CleanupSlot
{
    // A plain heap copy, so the handler reads memory that never moves or is freed.
    char* path;
    volatile sig_atomic_t armed;
    CleanupSlot* next;
};

namespace {

constexpr size_t StreamBufferSize = 1 << 20;
constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<CleanupSlot*> g_slots{nullptr};

void removeAndDie(int signal)
{
    for (CleanupSlot* slot = g_slots.load(); slot; slot = slot->next)
        if (slot->armed)
            ::unlink(slot->path);
    ::raise(signal); // the handler was reset, so this ends the process as the signal would
}

CleanupSlot* armedSlot(const fs::path& temporary)
{
    const std::string& path = temporary.native();
    // New slots start armed and go to the front; a plain load and store suffices because only one
    // thread adds them.
    auto* slot = new CleanupSlot{new char[path.size() + 1], 1, g_slots.load()};
    std::memcpy(slot->path, path.c_str(), path.size() + 1);
    g_slots.store(slot);
    return slot;
}

sigset_t terminationSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : TerminationSignals)
        sigaddset(&signals, signal);
    return signals;
}

bool isStale(const fs::path& path, pid_t owner)
{
    // A process that exists, or one that kill cannot probe for any reason other than ESRCH, keeps
    // its file.
    if (owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unlocked;
}

void removeStaleTemporaries(const fs::path& archive)
{
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folderOf(archive).c_str()), ::closedir);
    if (!listing)
        return; // creating our own file reports the problem
    while (const dirent* child = ::readdir(listing.get())) {
        const std::string name = child->d_name;
        // Only a positive owner is checked; any other value passes the name over.
        const auto owner = static_cast<pid_t>(ownerOf(archive, name));
        const fs::path path = folderOf(archive) / name;
        if (owner > 0 && isStale(path, owner))
            ::unlink(path.c_str());
    }
}

ZipFailure createFailure(const fs::path& archive, int errorNumber)
{
    return pendingnames::createFailure(archive, std::strerror(errorNumber));
}

void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void installSignalCleanup()
{
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction action
    {
    };
    action.sa_handler = removeAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : TerminationSignals)
        ::sigaction(signal, &action, nullptr);
}

PendingArchive::PendingArchive(const fs::path& archive, unsigned serial) : m_archive(archive)
{
    struct stat existing
    {
    };
    if (::stat(archive.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        throw createFailure(archive, EISDIR);
    // Later archives of the set skip the sweep, which the first one has done.
    if (serial == 0)
        removeStaleTemporaries(archive);
    m_temporary = temporaryFor(archive, static_cast<uint64_t>(::getpid()), serial);
    if (m_temporary.native().size() >= PATH_MAX)
        throw createFailure(archive, ENAMETOOLONG);

    ::unlink(m_temporary.c_str()); // a leftover of a dead process that had our number
    // O_EXCL fails on an existing name, hence the unlink before it.
    const int fd = ::open(m_temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw createFailure(archive, errno);
    // Armed right after creation, so a signal from here on removes the file. The flock that
    // follows lasts while the descriptor is open and makes isStale in other runs see the file as
    // live.
    m_slot = armedSlot(m_temporary);
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_stream = ::fdopen(fd, "w+b");
    if (!m_stream) {
        const int error = errno;
        ::close(fd);
        m_slot->armed = 0;
        ::unlink(m_temporary.c_str());
        throw createFailure(archive, error);
    }
    std::setvbuf(m_stream, nullptr, _IOFBF, StreamBufferSize);
}

PendingArchive::~PendingArchive()
{
    if (m_stream)
        std::fclose(m_stream);
    if (m_slot && m_slot->armed) {
        m_slot->armed = 0;
        ::unlink(m_temporary.c_str());
    }
}

void PendingArchive::restart()
{
    // Flushing first keeps buffered bytes from landing after the truncation; rewind then puts the
    // next write at offset 0.
    if (std::fflush(m_stream) != 0 || ::ftruncate(::fileno(m_stream), 0) != 0)
        throw writeFailure(m_archive, errno);
    std::rewind(m_stream);
}

void PendingArchive::finish()
{
    FILE* stream = m_stream;
    // The stream is cleared at once, so the destructor never closes it a second time, even when
    // this throws; the file stays armed until published.
    m_stream = nullptr;
    int error = 0;
    if (std::fflush(stream) != 0 || ::fsync(::fileno(stream)) != 0)
        error = errno;
    if (std::fclose(stream) != 0 && error == 0)
        error = errno;
    if (error != 0)
        throw writeFailure(m_archive, error);
}

void publishArchives(std::vector<std::unique_ptr<PendingArchive>>& archives,
                     const std::vector<fs::path>& names)
{
    // Signals wait until every name is given or taken back; only this thread runs now.
    const sigset_t signals = terminationSignals();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous);
    size_t published = 0;
    int error = 0;
    for (; published < archives.size(); ++published) {
        PendingArchive& archive = *archives[published];
        if (::rename(archive.m_temporary.c_str(), names[published].c_str()) != 0) {
            error = errno;
            break;
        }
        archive.m_slot->armed = 0;
    }
    // All names share one folder, so syncing the first name's folder makes every rename durable.
    if (error == 0 && !archives.empty())
        syncFolder(folderOf(names.front()));
    sigset_t pending;
    // A termination signal that arrived while blocked shows up as pending, and the set is taken
    // back for it.
    sigpending(&pending);
    bool terminating = false;
    for (const int signal : TerminationSignals)
        terminating = terminating || sigismember(&pending, signal);
    if (error != 0 || terminating) {
        // Only names already given are removed; the rest are still armed temporaries, left to the
        // destructors or the handler. For three archives whose second rename fails, published is
        // 1, names[0] is removed and the failure names names[1].
        for (size_t i = 0; i < published; ++i)
            ::unlink(names[i].c_str());
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); // a pending signal ends the run here
    if (error != 0)
        throw writeFailure(names[published], error);
}

} // namespace ziptool

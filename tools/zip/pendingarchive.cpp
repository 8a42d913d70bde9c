/*
 * Keeps a single archive in a temporary file beside it until commit renames it into place. The
 * constructor sweeps stale temporaries, copies the temporary's path into a fixed global buffer,
 * and arms g_armed. That flag is shared by the signal handler, discard and commit. The file stays
 * locked with flock while it is open, which is how other runs tell a live temporary from an
 * abandoned one.
 */
#include "pendingarchive.h"

#include "zipfailure.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ziptool {

namespace fs = std::filesystem;

namespace {

constexpr size_t StreamBufferSize = 1 << 20;
constexpr const char* Suffix = ".part";

// The temporary file's path for the signal handler, which may only make plain calls.
char g_pathForSignals[PATH_MAX];
volatile sig_atomic_t g_armed = 0;

void removeAndDie(int signal)
{
    if (g_armed)
        ::unlink(g_pathForSignals);
    ::raise(signal); // the handler was reset, so this ends the process as the signal would
}

fs::path folderOf(const fs::path& archive)
{
    return archive.has_parent_path() ? archive.parent_path() : fs::path(".");
}

// ".ARCHIVE." with the archive's name shortened so that the whole name stays within limits.
std::string prefixFor(const fs::path& archive)
{
    // native() is the system's byte string, so the name is cut after 200 bytes; for "out.zip" the
    // prefix is ".out.zip.".
    return "." + archive.filename().native().substr(0, 200) + ".";
}

bool isStale(const fs::path& path, pid_t owner)
{
    // A process that exists, or one that kill cannot probe for any reason other than ESRCH, keeps
    // its file.
    if (owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
        return false;
    // O_NOFOLLOW keeps a link of that name from being opened through, and O_NONBLOCK keeps the
    // open from waiting, for example on a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The lock succeeds only when no open descriptor holds one; closing releases it again.
    const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unlocked;
}

void removeStaleTemporaries(const fs::path& archive)
{
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folderOf(archive).c_str()), ::closedir);
    if (!listing)
        return; // creating our own file reports the problem
    const std::string prefix = prefixFor(archive);
    const size_t suffixLength = std::strlen(Suffix);
    while (const dirent* child = ::readdir(listing.get())) {
        const std::string name = child->d_name;
        // Accepts only names with at least one character between prefix and suffix; for
        // ".out.zip.1234.part" pid becomes "1234".
        if (name.size() <= prefix.size() + suffixLength || name.compare(0, prefix.size(), prefix) ||
            name.compare(name.size() - suffixLength, suffixLength, Suffix))
            continue;
        const std::string pid =
            name.substr(prefix.size(), name.size() - prefix.size() - suffixLength);
        // At most nine digits, so std::stol and the pid_t cast cannot overflow.
        if (pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const fs::path path = folderOf(archive) / name;
        if (isStale(path, static_cast<pid_t>(std::stol(pid))))
            ::unlink(path.c_str());
    }
}

ZipFailure createFailure(const fs::path& archive, int errorNumber)
{
    return ZipFailure(ExitCode::CreateFailed,
                      "cannot create " + quoted(archive) + ": " + std::strerror(errorNumber));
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
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaction(signal, &action, nullptr);
}

PendingArchive::PendingArchive(const fs::path& archive) : m_archive(archive)
{
    struct stat existing
    {
    };
    if (::stat(archive.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        throw createFailure(archive, EISDIR);
    removeStaleTemporaries(archive);
    m_temporary = folderOf(archive) / (prefixFor(archive) + std::to_string(::getpid()) + Suffix);
    // The handler reads the path from the fixed buffer, so it must fit there with its NUL.
    if (m_temporary.native().size() >= sizeof g_pathForSignals)
        throw createFailure(archive, ENAMETOOLONG);
    std::strcpy(g_pathForSignals, m_temporary.c_str());

    ::unlink(m_temporary.c_str()); // a leftover of a dead process that had our number
    // O_EXCL fails if the name exists, hence the unlink just before.
    const int fd = ::open(m_temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw createFailure(archive, errno);
    g_armed = 1;
    ::flock(fd, LOCK_EX | LOCK_NB);
    m_stream = ::fdopen(fd, "w+b");
    if (!m_stream) {
        const int error = errno;
        ::close(fd);
        discard();
        throw createFailure(archive, error);
    }
    std::setvbuf(m_stream, nullptr, _IOFBF, StreamBufferSize);
}

PendingArchive::~PendingArchive()
{
    if (m_stream)
        std::fclose(m_stream);
    discard();
}

void PendingArchive::discard()
{
    // Does nothing once disarmed, so the destructor after a failed commit or fdopen removes
    // nothing twice.
    if (!g_armed)
        return;
    g_armed = 0;
    ::unlink(m_temporary.c_str());
}

void PendingArchive::commit()
{
    FILE* stream = m_stream;
    m_stream = nullptr;
    int error = 0;
    // The first error is kept; fclose still runs after a failed flush, so the descriptor is not
    // left open.
    if (std::fflush(stream) != 0 || ::fsync(::fileno(stream)) != 0)
        error = errno;
    if (std::fclose(stream) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(m_temporary.c_str(), m_archive.c_str()) != 0)
        error = errno;
    if (error != 0) {
        discard();
        throw writeFailure(m_archive, error);
    }
    // The file now has its final name; disarming keeps the handler and the destructor from
    // unlinking the temporary path.
    g_armed = 0;
    // The new name must reach the disk too.
    const int folder = ::open(folderOf(m_archive).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace ziptool

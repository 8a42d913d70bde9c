/*
 * Opens and reads a source file on POSIX systems. The constructor keeps the descriptor only for a
 * regular file outside /proc and /sys, taking its facts from fstat on that same descriptor so they
 * describe the file actually read; read and readAt share readFully, which loops over read or
 * pread.
 */
#include "sourcefile.h"
#include "zipfailure.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace ziptool {
namespace {
int descriptor(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

// Files of /proc and /sys give a size that says nothing of what reading them yields.
bool isMadeWhenRead(int fd)
{
    struct statfs system
    {
    };
    if (::fstatfs(fd, &system) != 0)
        return false;
    // File system type numbers compared with statfs's f_type; a failing fstatfs counts as an
    // ordinary file.
    constexpr decltype(system.f_type) Proc = 0x9fa0, Sys = 0x62656572;
    return system.f_type == Proc || system.f_type == Sys;
}
} // namespace

SourceFile::SourceFile(const std::filesystem::path& path)
    : m_path(path), m_handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))
{
    if (m_handle < 0)
        throw readFailure(path, errno);
    struct stat status
    {
    };
    if (::fstat(descriptor(m_handle), &status) != 0) {
        // Saved before close, which may change errno.
        const int error = errno;
        ::close(descriptor(m_handle));
        throw readFailure(path, error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor(m_handle));
        throw readFailure(path, "it is not a regular file");
    }
    if (isMadeWhenRead(descriptor(m_handle))) {
        ::close(descriptor(m_handle));
        throw readFailure(path, "it is not a stored file: the system makes its content as it "
                                "is read (/proc, /sys)");
    }
    m_facts = FileFacts::of(status);
    ::posix_fadvise(descriptor(m_handle), 0, 0, POSIX_FADV_SEQUENTIAL);
}

SourceFile::~SourceFile()
{
    ::close(descriptor(m_handle));
}

size_t SourceFile::read(uint8_t* into, size_t size)
{
    return readFully(into, size, -1);
}

size_t SourceFile::readAt(uint64_t offset, uint8_t* into, size_t size)
{
    return readFully(into, size, static_cast<int64_t>(offset));
}

size_t SourceFile::readFully(uint8_t* into, size_t size, int64_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = offset < 0 ? ::read(descriptor(m_handle), into + done, size - done)
                                       : ::pread(descriptor(m_handle), into + done, size - done,
                                                 off_t(offset) + off_t(done));
        // Interrupted calls are retried; 0 bytes is end of file, so fewer than size bytes back
        // means the end was reached.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw readFailure(m_path, errno);
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void SourceFile::changedSize() const
{
    throw readFailure(m_path, "it changed size while it was being read");
}

} // namespace ziptool

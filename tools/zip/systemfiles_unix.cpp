/*
 * POSIX side of the system calls the archiver makes, plus FileFacts::of, which turns a stat into
 * size, modification seconds and mode for both statusOf and SourceFile. Names pass through as
 * bytes, untranslated, and argv is copied as it is. Reads retry calls interrupted by a signal.
 */
#include "systemfiles.h"
#include "zipfailure.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ziptool {

FileFacts FileFacts::of(const struct stat& status)
{
    return {static_cast<uint64_t>(status.st_size), static_cast<int64_t>(status.st_mtime),
            static_cast<uint32_t>(status.st_mode)};
}

namespace systemfiles {

namespace fs = std::filesystem;

NodeStatus statusOf(const fs::path& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        throw readFailure(path, errno);
    NodeStatus node;
    node.kind = S_ISREG(status.st_mode)   ? NodeStatus::Kind::File
                : S_ISDIR(status.st_mode) ? NodeStatus::Kind::Folder
                                          : NodeStatus::Kind::Other;
    node.facts = FileFacts::of(status);
    // stat follows links, so a link to a folder is a Folder; identity is device and inode.
    node.identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
    return node;
}

std::vector<std::string> childNames(const fs::path& folder)
{
    // closedir runs on every exit, thrown ones included.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing)
        throw readFailure(folder, errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    while (const dirent* child = ::readdir(listing.get())) {
        const std::string name = child->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        throw readFailure(folder, errno);
    return names;
}

bool readAt(FILE* stream, uint64_t offset, uint8_t* into, size_t size, size_t& got)
{
    got = 0;
    while (got < size) {
        const ssize_t read =
            ::pread(::fileno(stream), into + got, size - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            break;
        got += static_cast<size_t>(read);
    }
    return true;
}

int64_t sizeOf(FILE* stream)
{
    struct stat status
    {
    };
    return ::fstat(::fileno(stream), &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
}

void removeFileIfPresent(const fs::path& path)
{
    struct stat status
    {
    };
    // lstat, so a link at path is itself removed rather than followed; the unlink result is
    // ignored.
    if (::lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
        ::unlink(path.c_str());
}

std::vector<std::string> programArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::string lastErrorText()
{
    // EIO when errno is 0, so the text never reports success.
    return std::strerror(errno != 0 ? errno : EIO);
}

ByteInput::ByteInput(const std::string& source)
    : m_handle(source == "-" ? STDIN_FILENO : ::open(source.c_str(), O_RDONLY | O_CLOEXEC)),
      m_owned(source != "-")
{
    if (m_handle < 0)
        throw readFailure(source, errno);
}

ByteInput::~ByteInput()
{
    if (m_owned)
        ::close(static_cast<int>(m_handle));
}

long ByteInput::read(char* into, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(m_handle), into, size);
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<long>(got);
    }
}

} // namespace systemfiles
} // namespace ziptool

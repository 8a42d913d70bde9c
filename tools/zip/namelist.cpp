#include "namelist.h"

#include "zipfailure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace ziptool {

namespace {

constexpr size_t ReadSize = 1 << 16;

// The list's name in messages.
std::string describe(const std::string& source)
{
    return source == "-" ? std::string("standard input") : ziptool::quoted(source);
}

// The list's file descriptor, closed at the end unless it is standard input.
class ListInput
{
public:
    explicit ListInput(const std::string& source)
        : m_fd(source == "-" ? STDIN_FILENO : ::open(source.c_str(), O_RDONLY | O_CLOEXEC)),
          m_owned(source != "-")
    {
        if (m_fd < 0)
            throw readFailure(source, errno);
    }
    ~ListInput()
    {
        if (m_owned)
            ::close(m_fd);
    }
    ListInput(const ListInput&) = delete;
    ListInput& operator=(const ListInput&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
    bool m_owned;
};

} // namespace

void appendNameList(const std::string& source, std::vector<std::filesystem::path>& names)
{
    ListInput input(source);
    std::string name;
    char buffer[ReadSize];
    size_t count = 0;
    const auto finishName = [&] {
        ++count;
        if (name.empty())
            throw ZipFailure(ExitCode::BadArguments, "file name " + std::to_string(count) + " in " +
                                                         describe(source) + " is empty");
        names.emplace_back(std::move(name));
        name.clear();
    };
    for (;;) {
        const ssize_t got = ::read(input.fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ZipFailure(ExitCode::ReadFailed, "cannot read the file names from " +
                                                       describe(source) + ": " +
                                                       std::strerror(errno));
        if (got == 0)
            break;
        for (const char c : std::string_view(buffer, static_cast<size_t>(got))) {
            if (c == '\0')
                finishName();
            else
                name += c;
        }
    }
    if (!name.empty())
        finishName();
}

} // namespace ziptool

#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ziptool {

// Exit codes, the classic archiver's where one fits.
enum class ExitCode : int
{
    Success = 0,
    Internal = 2,
    OutOfMemory = 4,
    NothingToDo = 12,
    WriteFailed = 14,
    CreateFailed = 15,
    BadArguments = 16,
    ReadFailed = 18,
};

// A failure that ends the run: the one line for standard error and the exit code.
class ZipFailure : public std::runtime_error
{
public:
    ZipFailure(ExitCode code, const std::string& message)
        : std::runtime_error(message), m_code(code)
    {
    }
    ExitCode code() const { return m_code; }

private:
    ExitCode m_code;
};

// The path in double quotes, with control characters escaped so the message stays one line.
std::string quoted(const std::filesystem::path& path);
// The same for a name held as text.
std::string quotedText(const std::string& text);

// cannot read "PATH": REASON (the system's text for errorNumber).
ZipFailure readFailure(const std::filesystem::path& path, int errorNumber);
ZipFailure readFailure(const std::filesystem::path& path, const std::string& reason);
// cannot write "ARCHIVE": REASON
ZipFailure writeFailure(const std::filesystem::path& archive, int errorNumber);
ZipFailure writeFailure(const std::filesystem::path& archive, const std::string& reason);

} // namespace ziptool

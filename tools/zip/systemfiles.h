#pragma once

#include "entryplan.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The calls the archiver makes to the file system, one implementation per system.
// Names go in and come out as UTF-8; failures are thrown as ZipFailure naming the path.
namespace ziptool::systemfiles {

struct NodeStatus
{
    enum class Kind
    {
        File,
        Folder,
        Other
    };
    Kind kind = Kind::Other;
    FileFacts facts;
    std::pair<uint64_t, uint64_t> identity; // the same for two names of one folder
};

// What path names, links followed. Throws ReadFailed when it cannot be looked up.
NodeStatus statusOf(const std::filesystem::path& path);

// The names in folder, without "." and "..", in no particular order. Throws ReadFailed.
std::vector<std::string> childNames(const std::filesystem::path& folder);

// Reads size bytes at offset of stream's file (already flushed); fewer only at its end.
// Returns false when the system refused.
bool readAt(FILE* stream, uint64_t offset, uint8_t* into, size_t size, size_t& got);
// The size of stream's file, or -1.
int64_t sizeOf(FILE* stream);

// Removes path when it is a file (not a folder); quietly does nothing otherwise.
void removeFileIfPresent(const std::filesystem::path& path);

// The program's arguments after its name, as UTF-8. Also puts standard output in the
// mode in which the names written there arrive unchanged.
std::vector<std::string> programArguments(int argc, char** argv);

// The text of the last failed system call, for messages.
std::string lastErrorText();

// The bytes of a name list: a file, or standard input for "-" (read as bytes, untranslated).
class ByteInput
{
public:
    // Throws ReadFailed naming source when it cannot be opened.
    explicit ByteInput(const std::string& source);
    ~ByteInput();
    ByteInput(const ByteInput&) = delete;
    ByteInput& operator=(const ByteInput&) = delete;

    // The bytes read, 0 at the end, -1 on failure (lastErrorText() says why).
    long read(char* into, size_t size);

private:
    std::intptr_t m_handle;
    bool m_owned;
};

} // namespace ziptool::systemfiles

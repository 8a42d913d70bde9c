#pragma once

#include "entryplan.h"

#include <cstdint>
#include <filesystem>

namespace ziptool {

// A file being read for the archive. Failures are thrown as ZipFailure (ReadFailed),
// naming the file.
class SourceFile
{
public:
    // Opens the file; it must (still) be a regular file.
    explicit SourceFile(const std::filesystem::path& path);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // As the open file is: its size, time and permissions.
    const FileFacts& facts() const { return m_facts; }

    // Reads up to size bytes; fewer only at the end of the file.
    size_t read(uint8_t* into, size_t size);
    // Reads up to size bytes at offset, leaving the reading position alone.
    size_t readAt(uint64_t offset, uint8_t* into, size_t size);

    [[noreturn]] void changedSize() const;

private:
    // At offset, or at the reading position when offset is negative.
    size_t readFully(uint8_t* into, size_t size, int64_t offset);

    std::filesystem::path m_path;
    std::intptr_t m_handle; // the system's own kind of handle
    FileFacts m_facts;
};

} // namespace ziptool

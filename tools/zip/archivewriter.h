#pragma once

#include "entryplan.h"

#include <cstdio>
#include <filesystem>

namespace ziptool {

// Writes the ZIP container through minizip, in raw mode: the data of each entry arrives
// already deflated (or is stored as it is), with its CRC-32 and size known at the end.
// Entries get UTF-8 names, DOS and Unix modification times, Unix permissions, and ZIP64
// records wherever a size, an offset or the entry count needs them.
class ArchiveWriter
{
public:
    // Writes into stream, which must be seekable; failures name archive.
    ArchiveWriter(FILE* stream, const std::filesystem::path& archive);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Bytes written for an entry in front of its data; and in the central directory, where
    // they depend on the entry's sizes and on where it starts (offset).
    static uint64_t localHeaderSize(const std::string& name, const FileFacts& facts);
    static uint64_t centralHeaderSize(const std::string& name, const FileFacts& facts,
                                      uint64_t dataSize, uint64_t size, uint64_t offset);
    // Bytes written after the central directory, which starts at centralOffset.
    static uint64_t endSize(uint64_t entryCount, uint64_t centralOffset);

    // Where the next byte goes: after beginFile(), the start of the entry's data.
    uint64_t position();

    void addFolder(const std::string& name, const FileFacts& facts);
    void beginFile(const std::string& name, const FileFacts& facts, bool deflated);
    void write(const uint8_t* data, size_t length);
    void endFile(uint64_t size, uint32_t crc);
    // Writes the central directory and flushes the stream.
    void finish();

private:
    void check(int result);

    struct Output;
    std::unique_ptr<Output> m_output;
    std::filesystem::path m_archive;
    void* m_zip = nullptr;
    uint64_t m_entryCount = 0;
};

} // namespace ziptool

#pragma once

#include "archivewriter.h"
#include "entryplan.h"
#include "pendingarchive.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace ziptool {

// One archive of a set being written: its temporary file, the container writer over it,
// and the size the archive would have if it were finished now, byte for byte.
class PartFile
{
public:
    // serial tells the temporary files of one run apart; failures name archive.
    PartFile(const std::filesystem::path& archive, unsigned serial);

    bool isEmpty() const { return m_counts.entries == 0; }
    bool holdsFolder(const std::string& name) const { return m_folders.count(name) != 0; }

    // The finished size with these folders (those not held yet) and one more entry added.
    uint64_t sizeWith(const std::vector<const PlannedEntry*>& folders, const std::string& name,
                      const FileFacts& facts, uint64_t dataSize) const;

    // Adds each of the folders that is not held yet, in order.
    void addFolders(const std::vector<const PlannedEntry*>& folders);
    void beginFile(const std::string& name, const FileFacts& facts, bool deflated);
    void write(const uint8_t* data, size_t length);
    void endFile(uint64_t size, uint32_t crc);
    // Adds a copy of the file that other wrote last, its data as it is.
    void copyLastFile(PartFile& other);

    // The file written last.
    struct LastFile
    {
        std::string name;
        FileFacts facts;
        bool deflated = false;
        uint64_t dataStart = 0;
        uint64_t dataSize = 0;
        uint64_t size = 0;
        uint32_t crc = 0;
    };
    const LastFile& lastFile() const { return m_last; }

    // Throws everything away, to be used again from the start.
    void restart();
    // Writes the central directory and puts the archive on the disk; gives back the
    // temporary file for publishing. With check set, the archive must have the size
    // counted for it.
    std::unique_ptr<PendingArchive> finish(bool check);

private:
    // What the finished archive's size is made of.
    struct Counts
    {
        uint64_t local = 0; // headers and data of the entries
        uint64_t central = 0;
        uint64_t entries = 0;

        void add(const std::string& name, const FileFacts& facts, uint64_t dataSize, uint64_t size);
        uint64_t total() const;
    };

    std::filesystem::path m_archive;
    std::unique_ptr<PendingArchive> m_pending;
    std::unique_ptr<ArchiveWriter> m_writer;
    std::unordered_set<std::string> m_folders;
    LastFile m_last;
    Counts m_counts;
};

} // namespace ziptool

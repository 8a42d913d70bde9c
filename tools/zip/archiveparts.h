#pragma once

#include "entryplan.h"
#include "partfile.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace ziptool {

// Writes the entries, in plan order, into as few archives of at most maxSize bytes as
// filling them one after the other gives: ARCHIVE when everything fits, else complete,
// independent archives "NAME (part k of n).EXT" beside it. An entry goes into the current
// archive when it still fits there (the current archive is finished otherwise, and the
// entry starts the next), or when it is the archive's first: a file too large for any
// archive gets one of its own. Each archive holds the folder entries of the folders its
// entries lie in, so it unpacks on its own into the same paths.
//
// Whether a file fits is known before its data arrives when even its largest possible
// deflated data fits, or not even its smallest. Otherwise the file goes into the next
// archive to be, and is copied over, as it was deflated, when it turns out to fit the
// current one: so no file is deflated twice, and only data that fits an archive is ever
// copied.
class ArchiveParts
{
public:
    static constexpr uint64_t Unlimited = std::numeric_limits<uint64_t>::max();

    ArchiveParts(const std::filesystem::path& archive, uint64_t maxSize);

    // A folder entry; written where it is needed, or where it is when nothing lies in it.
    void addFolder(const PlannedEntry& folder);
    // A file entry whose data will take between minDataSize and maxDataSize bytes.
    void beginFile(const PlannedEntry& file, const FileFacts& facts, bool deflated,
                   uint64_t minDataSize, uint64_t maxDataSize);
    void write(const uint8_t* data, size_t length);
    void endFile(uint64_t size, uint32_t crc);

    // Finishes the last archive and gives every archive its final name, all or none.
    // Returns their paths in order. An older ARCHIVE is removed when parts replace it.
    std::vector<std::filesystem::path> commit();

private:
    struct Folder
    {
        const PlannedEntry* entry;
        bool written;
    };

    void leaveFoldersNotHolding(const std::string& name);
    std::vector<const PlannedEntry*> enclosingFolders() const;
    void markFoldersWritten();
    bool fitsCurrent(const std::string& name, const FileFacts& facts, uint64_t dataSize) const;
    void finishCurrent();
    void startNextPart();
    PartFile& candidate();
    std::vector<std::filesystem::path> partNames(size_t count) const;

    std::filesystem::path m_archive;
    uint64_t m_maxSize;
    unsigned m_serial = 0;
    std::unique_ptr<PartFile> m_current;
    std::unique_ptr<PartFile> m_candidate; // the next archive, while a file waits there
    PartFile* m_target = nullptr;          // where the open file is written
    std::vector<Folder> m_folders;         // the folders the entry at hand lies in, outermost first
    std::vector<std::unique_ptr<PendingArchive>> m_finished;
};

} // namespace ziptool

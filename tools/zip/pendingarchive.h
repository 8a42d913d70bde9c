#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ziptool {

// An archive while it is written: a temporary file beside ARCHIVE, named
// ".ARCHIVE.<process id>.part" (".ARCHIVE.<process id>-<serial>.part" for the further
// archives of a set), that gets its final name only once complete and on the disk.
// Every other way out removes it: a failure, a return, and the usual termination signals.
// A process killed outright leaves it behind; the next run for the same archive finds it
// unlocked, its process gone, and removes it.
class PendingArchive
{
public:
    // Removes stale temporary files of earlier runs and creates this run's. Throws
    // ZipFailure (CreateFailed) when it cannot be created.
    explicit PendingArchive(const std::filesystem::path& archive, unsigned serial = 0);
    ~PendingArchive();
    PendingArchive(const PendingArchive&) = delete;
    PendingArchive& operator=(const PendingArchive&) = delete;

    FILE* stream() const { return m_stream; }
    const std::filesystem::path& temporaryPath() const { return m_temporary; }

    // Empties the file, to be written again from the start.
    void restart();
    // Flushes the data to the disk and closes the file. Throws ZipFailure (WriteFailed).
    void finish();

private:
    friend void publishArchives(std::vector<std::unique_ptr<PendingArchive>>&,
                                const std::vector<std::filesystem::path>&);

    std::filesystem::path m_archive;
    std::filesystem::path m_temporary;
    FILE* m_stream = nullptr;
    struct CleanupSlot* m_slot = nullptr;
};

// Gives each finished archive its name (the same index in names; all in one folder), all
// or none: when a rename fails, or a termination signal arrives meanwhile, the names given
// so far are removed again. Throws ZipFailure (WriteFailed) then.
void publishArchives(std::vector<std::unique_ptr<PendingArchive>>& archives,
                     const std::vector<std::filesystem::path>& names);

// Makes write failures come back as errors (a file-size limit would otherwise end the
// process) and lets termination signals remove the temporary files first.
void installSignalCleanup();

} // namespace ziptool

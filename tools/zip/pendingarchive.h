#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace ziptool {

// The archive while it is written: a temporary file beside ARCHIVE, named
// ".ARCHIVE.<process id>.part", that becomes ARCHIVE only once complete and flushed.
// Every other way out removes it: a failure, a return, and the usual termination signals.
// A process killed outright leaves it behind; the next run for the same archive finds it
// unlocked, its process gone, and removes it.
class PendingArchive
{
public:
    // Removes stale temporary files of earlier runs and creates this run's. Throws
    // ZipFailure (CreateFailed) when it cannot be created.
    explicit PendingArchive(const std::filesystem::path& archive);
    ~PendingArchive();
    PendingArchive(const PendingArchive&) = delete;
    PendingArchive& operator=(const PendingArchive&) = delete;

    FILE* stream() const { return m_stream; }
    const std::filesystem::path& temporaryPath() const { return m_temporary; }

    // Flushes the data to the disk and renames the file over ARCHIVE. Throws ZipFailure
    // (WriteFailed) when that fails; the temporary file is removed then.
    void commit();

private:
    void discard();

    std::filesystem::path m_archive;
    std::filesystem::path m_temporary;
    FILE* m_stream = nullptr;
};

// Makes write failures come back as errors (a file-size limit would otherwise end the
// process) and lets termination signals remove the temporary file first.
void installSignalCleanup();

} // namespace ziptool

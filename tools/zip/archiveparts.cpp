/*
 * Splits planned entries across size-limited archives. A stack of the folders that enclose the
 * entry at hand decides which folder entries each part needs, and a folder left with nothing
 * written in it becomes an empty entry of its own. A file whose deflated size is uncertain goes
 * into a candidate part. Once endFile() knows its size, the file is either copied into the current
 * part, or the current part is finished and the candidate replaces it. Per entry the calls go
 * addFolder(), or beginFile(), write()… and endFile(), in plan order, then commit() once.
 */
#include "archiveparts.h"

#include "pathtext.h"
#include "systemfiles.h"

namespace ziptool {

namespace fs = std::filesystem;

namespace {

// True only for names strictly inside the folder: "a/" encloses "a/b" but neither "a/" itself nor
// "ab".
bool encloses(const PlannedEntry& folder, const std::string& name)
{
    return name.size() > folder.name.size() &&
           name.compare(0, folder.name.size(), folder.name) == 0;
}

} // namespace

// The first part takes serial 0, and every later part, a candidate included, takes the next one.
ArchiveParts::ArchiveParts(const fs::path& archive, uint64_t maxSize)
    : m_archive(archive), m_maxSize(maxSize),
      m_current(std::make_unique<PartFile>(archive, m_serial++))
{
}

std::vector<const PlannedEntry*> ArchiveParts::enclosingFolders() const
{
    std::vector<const PlannedEntry*> folders;
    for (const Folder& folder : m_folders)
        folders.push_back(folder.entry);
    return folders;
}

void ArchiveParts::markFoldersWritten()
{
    for (Folder& folder : m_folders)
        folder.written = true;
}

bool ArchiveParts::fitsCurrent(const std::string& name, const FileFacts& facts,
                               uint64_t dataSize) const
{
    // An empty part takes any entry, so a file too large for every part still gets one of its own.
    return m_current->isEmpty() ||
           m_current->sizeWith(enclosingFolders(), name, facts, dataSize) <= m_maxSize;
}

void ArchiveParts::finishCurrent()
{
    // Finished parts are kept until commit() names all of them together.
    m_finished.push_back(m_current->finish(m_maxSize != Unlimited));
    m_current.reset();
}

void ArchiveParts::startNextPart()
{
    finishCurrent();
    m_current = std::make_unique<PartFile>(m_archive, m_serial++);
}

PartFile& ArchiveParts::candidate()
{
    if (!m_candidate)
        m_candidate = std::make_unique<PartFile>(m_archive, m_serial++);
    return *m_candidate;
}

void ArchiveParts::leaveFoldersNotHolding(const std::string& name)
{
    // Folders are popped innermost first until one encloses name. commit() passes "", which
    // nothing encloses, so every folder is popped.
    while (!m_folders.empty() && !encloses(*m_folders.back().entry, name)) {
        const Folder folder = m_folders.back();
        m_folders.pop_back();
        if (folder.written)
            continue;
        // Nothing lies in it: it is an entry of its own.
        const PlannedEntry& entry = *folder.entry;
        // A folder carries no data, so it is tested with size 0.
        if (!fitsCurrent(entry.name, entry.facts, 0))
            startNextPart();
        // Its enclosing folders go in with it, so the part unpacks with the path intact, and all
        // of them are then marked written.
        std::vector<const PlannedEntry*> folders = enclosingFolders();
        folders.push_back(&entry);
        m_current->addFolders(folders);
        markFoldersWritten();
    }
}

void ArchiveParts::addFolder(const PlannedEntry& folder)
{
    leaveFoldersNotHolding(folder.name);
    m_folders.push_back({&folder, false});
}

void ArchiveParts::beginFile(const PlannedEntry& file, const FileFacts& facts, bool deflated,
                             uint64_t minDataSize, uint64_t maxDataSize)
{
    leaveFoldersNotHolding(file.name);
    // Example with maxSize 1000: a file that would bring the part to 900 even at maxDataSize goes
    // straight in, and one reaching 1050 even at minDataSize starts a new part. One at 950 to 1100
    // waits in the candidate.
    if (fitsCurrent(file.name, facts, maxDataSize)) {
        m_target = m_current.get();
    } else if (!fitsCurrent(file.name, facts, minDataSize)) {
        startNextPart();
        m_target = m_current.get();
    } else {
        m_target = &candidate();
    }
    // Marking the folders written keeps leaveFoldersNotHolding() from writing them again as empty
    // entries.
    m_target->addFolders(enclosingFolders());
    markFoldersWritten();
    m_target->beginFile(file.name, facts, deflated);
}

void ArchiveParts::write(const uint8_t* data, size_t length)
{
    m_target->write(data, length);
}

void ArchiveParts::endFile(uint64_t size, uint32_t crc)
{
    m_target->endFile(size, crc);
    if (m_target == m_candidate.get()) {
        const PartFile::LastFile& file = m_candidate->lastFile();
        // Now the real deflated size is known. Copying keeps the data deflated only once, and the
        // candidate is reset for the next uncertain file.
        if (fitsCurrent(file.name, file.facts, file.dataSize)) {
            m_current->addFolders(enclosingFolders());
            m_current->copyLastFile(*m_candidate);
            m_candidate->restart();
        } else {
            // The candidate already holds the file, so it becomes the current part. m_candidate is
            // left empty, and the next candidate() makes a new one with a fresh serial.
            finishCurrent();
            m_current = std::move(m_candidate);
        }
    }
    m_target = nullptr;
}

std::vector<fs::path> ArchiveParts::partNames(size_t count) const
{
    // A single part keeps the archive's own name. Otherwise Files.zip with three parts gives
    // "Files (part 1 of 3).zip" through "Files (part 3 of 3).zip" in the same folder.
    if (count == 1)
        return {m_archive};
    std::vector<fs::path> names;
    const std::string stem = utf8Of(m_archive.stem());
    const std::string extension = utf8Of(m_archive.extension());
    for (size_t k = 1; k <= count; ++k)
        names.push_back(m_archive.parent_path() /
                        pathOf(stem + " (part " + std::to_string(k) + " of " +
                               std::to_string(count) + ")" + extension));
    return names;
}

std::vector<fs::path> ArchiveParts::commit()
{
    // Writes any folders still pending as empty entries before the last part is finished.
    leaveFoldersNotHolding("");
    finishCurrent();
    // An unused candidate is dropped and never published.
    m_candidate.reset();
    const std::vector<fs::path> names = partNames(m_finished.size());
    publishArchives(m_finished, names);
    // Without this, an older single archive would remain beside the new parts.
    if (names.size() > 1)
        systemfiles::removeFileIfPresent(m_archive);
    return names;
}

} // namespace ziptool

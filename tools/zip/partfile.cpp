/*
 * Writes one archive of a set while keeping m_counts equal to the size it would have if finished
 * now. Callers check sizeWith, then add entries through addFolders and beginFile, write and
 * endFile, in that order; finish compares the count with the real file. m_last records where the
 * last file's data lies, so copyLastFile can move it into another part without compressing it
 * again.
 */
#include "partfile.h"

#include "systemfiles.h"
#include "zipfailure.h"

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace ziptool {

namespace {

constexpr size_t CopyBufferSize = 1 << 20;

} // namespace

// m_writer is built over m_pending's stream, so m_pending must be declared, and thus made, first.
PartFile::PartFile(const std::filesystem::path& archive, unsigned serial)
    : m_archive(archive), m_pending(std::make_unique<PendingArchive>(archive, serial)),
      m_writer(std::make_unique<ArchiveWriter>(m_pending->stream(), archive))
{
}

uint64_t PartFile::sizeWith(const std::vector<const PlannedEntry*>& folders,
                            const std::string& name, const FileFacts& facts,
                            uint64_t dataSize) const
{
    // Works on a copy, so asking changes nothing in the part.
    Counts counts = m_counts;
    for (const PlannedEntry* folder : folders)
        if (!holdsFolder(folder->name))
            counts.add(folder->name, folder->facts, 0, 0);
    counts.add(name, facts, dataSize, facts.size);
    return counts.total();
}

void PartFile::addFolders(const std::vector<const PlannedEntry*>& folders)
{
    for (const PlannedEntry* folder : folders) {
        if (holdsFolder(folder->name))
            continue;
        m_writer->addFolder(folder->name, folder->facts);
        m_counts.add(folder->name, folder->facts, 0, 0);
        m_folders.insert(folder->name);
    }
}

void PartFile::beginFile(const std::string& name, const FileFacts& facts, bool deflated)
{
    m_last = LastFile{name, facts, deflated};
    m_writer->beginFile(name, facts, deflated);
    m_last.dataStart = m_writer->position();
}

void PartFile::write(const uint8_t* data, size_t length)
{
    m_writer->write(data, length);
}

void PartFile::endFile(uint64_t size, uint32_t crc)
{
    m_writer->endFile(size, crc);
    // dataSize is the number of bytes the writer put out for this file as stored, while size is
    // the uncompressed count passed in.
    m_last.dataSize = m_writer->position() - m_last.dataStart;
    m_last.size = size;
    m_last.crc = crc;
    m_counts.add(m_last.name, m_last.facts, m_last.dataSize, size);
}

void PartFile::copyLastFile(PartFile& other)
{
    const LastFile& file = other.m_last;
    FILE* source = other.m_pending->stream();
    // The other part's buffered bytes must reach its file before readAt reads them from there.
    if (std::fflush(source) != 0)
        throw writeFailure(m_archive, errno);
    beginFile(file.name, file.facts, file.deflated);
    std::vector<uint8_t> buffer(CopyBufferSize);
    for (uint64_t done = 0; done < file.dataSize;) {
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(buffer.size(), file.dataSize - done));
        size_t got = 0;
        if (!systemfiles::readAt(source, file.dataStart + done, buffer.data(), wanted, got))
            throw writeFailure(m_archive, systemfiles::lastErrorText());
        // A read that returns nothing before dataSize bytes are copied means the file is shorter
        // than recorded; without this check the loop would never end.
        if (got == 0)
            throw writeFailure(m_archive, EIO);
        write(buffer.data(), got);
        done += got;
    }
    endFile(file.size, file.crc);
}

void PartFile::restart()
{
    // The writer over the stream goes first, before the file under it is emptied.
    m_writer.reset();
    m_pending->restart();
    m_writer = std::make_unique<ArchiveWriter>(m_pending->stream(), m_archive);
    m_folders.clear();
    m_last = {};
    m_counts = {};
}

std::unique_ptr<PendingArchive> PartFile::finish(bool check)
{
    m_writer->finish();
    m_writer.reset();
    if (check) {
        const int64_t size = systemfiles::sizeOf(m_pending->stream());
        if (size < 0)
            throw writeFailure(m_archive, systemfiles::lastErrorText());
        if (static_cast<uint64_t>(size) != m_counts.total())
            throw std::logic_error("an archive of the set has " + std::to_string(size) +
                                   " bytes, not the " + std::to_string(m_counts.total()) +
                                   " counted for it");
    }
    m_pending->finish();
    return std::move(m_pending);
}

void PartFile::Counts::add(const std::string& name, const FileFacts& facts, uint64_t dataSize,
                           uint64_t size)
{
    // local still holds the total before this entry, which is where its local header starts. That
    // is why central is computed first: with local at 100, the new entry's central header is sized
    // for offset 100.
    central += ArchiveWriter::centralHeaderSize(name, facts, dataSize, size, local);
    local += ArchiveWriter::localHeaderSize(name, facts) + dataSize;
    ++entries;
}

uint64_t PartFile::Counts::total() const
{
    return local + central + ArchiveWriter::endSize(entries, local);
}

} // namespace ziptool

/*
 * Wraps minizip so that each entry's data, already deflated or stored, is written as it is, with
 * ZIP64 records where sizes, offsets or the entry count need them. Output hands minizip write,
 * tell, seek and close functions over a stdio stream owned by the caller, and keeps the first
 * errno any of them meets. check() turns that errno into a write failure naming the archive. The
 * static size functions count the header and end-record bytes this writer produces, so a caller
 * can predict an archive's size before writing. Entries go beginFile(), write()…, endFile(), or
 * addFolder(), and finish() then closes the archive; the destructor frees minizip only when
 * finish() was never reached.
 */
#include "archivewriter.h"

#include "zip64end.h"
#include "zipfailure.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <stdexcept>
#include <zip.h>

namespace ziptool {

namespace {

constexpr uLong MadeByUnix = (3 << 8) | 30;
constexpr uLong Utf8NamesFlag = 1 << 11;
constexpr uint32_t MsDosFolderAttribute = 0x10;
// Sizes from here on get ZIP64 records; below 4 GiB by a margin, since deflate may grow
// incompressible pieces by a few bytes.
constexpr uint64_t Zip64Threshold = 0xF0000000ull;
// What minizip writes: fixed parts of the headers and end records, and where its ZIP64
// fields begin.
constexpr uint64_t LocalHeaderFixed = 30;
// Added to the local header of an entry flagged for ZIP64, which beginFile() does for sizes from
// Zip64Threshold on.
constexpr uint64_t LocalZip64Extra = 20;
constexpr uint64_t CentralHeaderFixed = 46;
constexpr uint64_t EndRecord = 22;
// Added after the plain end record when the entry count or the central directory's offset is too
// large for it.
constexpr uint64_t Zip64EndRecords = 56 + 20;
constexpr uint64_t Max32 = 0xFFFFFFFFull;
constexpr uint64_t Max16 = 0xFFFF;

uLong dosDateTime(int64_t seconds)
{
    // Clamped to the years the DOS format holds. localtime can still shift the year across either
    // edge, so the year is clamped again to 80..207, which keeps year - 80 within its 7 bits.
    const time_t clamped = static_cast<time_t>(
        std::clamp<int64_t>(seconds, 315532800 /* 1980 */, int64_t(4354819199) /* 2107 */));
    struct tm local
    {
    };
    localtime_r(&clamped, &local);
    local.tm_year = std::clamp(local.tm_year, 80, 207);
    // Packs the years since 1980, month, day, hour, minute and halved seconds: 10:20:30 gives 10
    // << 11, 20 << 5 and 15 in the low bits.
    return uLong(local.tm_year - 80) << 25 | uLong(local.tm_mon + 1) << 21 |
           uLong(local.tm_mday) << 16 | uLong(local.tm_hour) << 11 | uLong(local.tm_min) << 5 |
           uLong(local.tm_sec / 2);
}

// The extended-timestamp field (0x5455) with the modification time alone; the same bytes
// serve the local and the central header. Empty when the time does not fit its 32 bits.
std::string extendedTimestamp(int64_t seconds)
{
    // A time outside a signed 32-bit count leaves the field out entirely, and the size functions
    // then count 0 bytes for it.
    if (seconds < INT32_MIN || seconds > INT32_MAX)
        return {};
    const auto value = static_cast<uint32_t>(static_cast<int32_t>(seconds));
    // Tag "UT", data length 5 (a flag byte and four time bytes), flag 1 for the modification time,
    // then the time little-endian. That makes 9 bytes in all, with negative times in two's
    // complement.
    return {'U', 'T', 5, 0, 1, char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

} // namespace

// minizip's file functions over a stdio stream, keeping the error of the first failure.
struct ArchiveWriter::Output
{
    FILE* stream;
    int error = 0;

    static Output& of(voidpf opaque) { return *static_cast<Output*>(opaque); }
    void noteError()
    {
        // Only the first failure is kept, and an errno of 0 becomes EIO so a failure is never
        // recorded as 0.
        if (error == 0)
            error = errno != 0 ? errno : EIO;
    }
    // The stream is already open, so the name and mode minizip passes are ignored. Reading always
    // returns 0 bytes.
    static voidpf open(voidpf opaque, const void*, int) { return of(opaque).stream; }
    static uLong read(voidpf, voidpf, void*, uLong) { return 0; }
    static uLong write(voidpf opaque, voidpf, const void* data, uLong size)
    {
        const size_t written = std::fwrite(data, 1, size, of(opaque).stream);
        // A short count is returned as it is, so minizip sees the failure as well.
        if (written != size)
            of(opaque).noteError();
        return written;
    }
    static ZPOS64_T tell(voidpf opaque, voidpf)
    {
        const off_t position = ftello(of(opaque).stream);
        if (position < 0)
            of(opaque).noteError();
        return static_cast<ZPOS64_T>(position);
    }
    static long seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
    {
        // Any origin other than SET or CUR is taken as END.
        const int whence = origin == ZLIB_FILEFUNC_SEEK_SET   ? SEEK_SET
                           : origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
                                                              : SEEK_END;
        if (fseeko(of(opaque).stream, static_cast<off_t>(offset), whence) == 0)
            return 0;
        of(opaque).noteError();
        return -1;
    }
    // The stream belongs to the caller: closing only flushes it.
    static int close(voidpf opaque, voidpf)
    {
        if (std::fflush(of(opaque).stream) == 0)
            return 0;
        of(opaque).noteError();
        return EOF;
    }
    // The recorded errno, or 0 while nothing has failed.
    static int testError(voidpf opaque, voidpf) { return of(opaque).error; }
};

ArchiveWriter::ArchiveWriter(FILE* stream, const std::filesystem::path& archive)
    : m_output(new Output{stream}), m_archive(archive)
{
    zlib_filefunc64_def functions{Output::open, Output::read,  Output::write,     Output::tell,
                                  Output::seek, Output::close, Output::testError, m_output.get()};
    // Starts a new archive, with every byte going through the Output functions above.
    m_zip = zipOpen2_64(stream, APPEND_STATUS_CREATE, nullptr, &functions);
    if (!m_zip)
        throw writeFailure(m_archive, m_output->error != 0 ? m_output->error : EIO);
}

ArchiveWriter::~ArchiveWriter()
{
    // Only after a failure: the half-written archive is thrown away, this frees minizip.
    if (m_zip)
        zipClose(m_zip, nullptr);
}

void ArchiveWriter::check(int result)
{
    if (result == ZIP_OK)
        return;
    // A recorded stream error or ZIP_ERRNO is an I/O failure of the archive. Any other code means
    // minizip rejected the call itself.
    if (m_output->error != 0 || result == ZIP_ERRNO)
        throw writeFailure(m_archive, m_output->error != 0 ? m_output->error : EIO);
    throw std::logic_error("minizip refused an entry (error " + std::to_string(result) + ")");
}

uint64_t ArchiveWriter::localHeaderSize(const std::string& name, const FileFacts& facts)
{
    // Example: "a.txt" with a time that fits and a size below Zip64Threshold takes 30 + 5 + 9 = 44
    // bytes.
    return LocalHeaderFixed + name.size() + extendedTimestamp(facts.modified).size() +
           (facts.size >= Zip64Threshold ? LocalZip64Extra : 0);
}

uint64_t ArchiveWriter::centralHeaderSize(const std::string& name, const FileFacts& facts,
                                          uint64_t dataSize, uint64_t size, uint64_t offset)
{
    // Each value that reaches 0xFFFFFFFF adds an 8-byte field, and the block adds a 4-byte header
    // once. An offset alone past that gives 46 + name + timestamp + 12.
    const uint64_t zip64Fields =
        (size >= Max32 ? 8 : 0) + (dataSize >= Max32 ? 8 : 0) + (offset >= Max32 ? 8 : 0);
    return CentralHeaderFixed + name.size() + extendedTimestamp(facts.modified).size() +
           (zip64Fields > 0 ? 4 + zip64Fields : 0);
}

uint64_t ArchiveWriter::endSize(uint64_t entryCount, uint64_t centralOffset)
{
    // 22 bytes, or 98 once the count reaches 0xFFFF or the offset reaches 0xFFFFFFFF.
    const bool zip64 = entryCount >= Max16 || centralOffset >= Max32;
    return EndRecord + (zip64 ? Zip64EndRecords : 0);
}

uint64_t ArchiveWriter::position()
{
    const off_t position = ftello(m_output->stream);
    // Uses ftello's errno directly, not the error kept by Output.
    if (position < 0)
        throw writeFailure(m_archive, errno);
    return static_cast<uint64_t>(position);
}

void ArchiveWriter::beginFile(const std::string& name, const FileFacts& facts, bool deflated)
{
    zip_fileinfo info{};
    info.dosDate = dosDateTime(facts.modified);
    // The mode is in the Unix form on every system, as the archive stores it.
    constexpr uint32_t TypeBits = 0170000, FolderType = 0040000, OwnerWrite = 0200;
    // Example: mode 040750 is a folder with owner write, so external_fa holds 040750 in its high
    // 16 bits and 0x10 in the low byte. A mode without 0200 also gets the read-only bit 0x01.
    const bool folder = (facts.mode & TypeBits) == FolderType;
    const bool readOnly = (facts.mode & OwnerWrite) == 0;
    info.external_fa = uLong(facts.mode & 0xFFFF) << 16 | (folder ? MsDosFolderAttribute : 0) |
                       (readOnly ? 0x01 : 0);
    const std::string extra = extendedTimestamp(facts.modified);
    // Counted before opening, so finish() passes completeZip64End() every entry.
    ++m_entryCount;
    // Raw mode (1) makes minizip write the data untouched while still recording deflate as the
    // method. The ZIP64 flag follows facts.size with the same threshold as localHeaderSize(), so
    // predicted and written sizes agree.
    check(zipOpenNewFileInZip4_64(m_zip, name.c_str(), &info, extra.data(), uInt(extra.size()),
                                  extra.data(), uInt(extra.size()), nullptr,
                                  deflated ? Z_DEFLATED : 0, deflated ? Z_DEFAULT_COMPRESSION : 0,
                                  1 /* raw */, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                  nullptr, 0, MadeByUnix, Utf8NamesFlag,
                                  facts.size >= Zip64Threshold ? 1 : 0));
}

void ArchiveWriter::addFolder(const std::string& name, const FileFacts& facts)
{
    beginFile(name, facts, false);
    // A folder has no data, so it is closed raw with size 0 and CRC 0.
    check(zipCloseFileInZipRaw64(m_zip, 0, 0));
}

void ArchiveWriter::write(const uint8_t* data, size_t length)
{
    // minizip takes at most 4 GiB per call; pieces are far smaller, but stay safe.
    while (length > 0) {
        // Pieces of at most 1 GiB keep each length within minizip's unsigned count, so 3 GiB takes
        // three calls.
        const unsigned part = static_cast<unsigned>(std::min<size_t>(length, 1u << 30));
        check(zipWriteInFileInZip(m_zip, data, part));
        data += part;
        length -= part;
    }
}

void ArchiveWriter::endFile(uint64_t size, uint32_t crc)
{
    // In raw mode minizip cannot compute these, so the caller's uncompressed size and CRC-32 go
    // into the headers.
    check(zipCloseFileInZipRaw64(m_zip, size, crc));
}

void ArchiveWriter::finish()
{
    // m_zip is cleared first so the destructor does not close minizip a second time, even when
    // check() throws.
    void* zip = m_zip;
    m_zip = nullptr;
    check(zipClose(zip, nullptr));
    // completeZip64End() gets the stream and the entry count. A false result is a write failure
    // with errno, or EIO when errno is 0.
    if (!completeZip64End(m_output->stream, m_entryCount))
        throw writeFailure(m_archive, errno != 0 ? errno : EIO);
}

} // namespace ziptool

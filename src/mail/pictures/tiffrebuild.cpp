/*
 * Rebuilds a TIFF page by page. rebuild follows the chain of directory offsets from the header.
 * For each page, Writer reads the kept entries through Reader and copies the strips or tiles to
 * out. It then writes the page's directory after them, so their new offsets are known, and links
 * it by patching the pointer that led to it, starting with the header's. The walk stops at a zero
 * offset, an offset already seen, or MaxPages.
 */
#include "tiffrebuild.h"

#include "bytereader.h"
#include "iccprofile.h"
#include "jpegrebuild.h"
#include "tiffifd.h"

#include <algorithm>
#include <limits>
#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QSet>

namespace TiffRebuild {
namespace {
constexpr int MaxPages = 10000;
constexpr quint16 BitsPerSample = 258, Compression = 259, StripOffsets = 273, SamplesPerPixel = 277,
                  RowsPerStrip = 278, StripByteCounts = 279, PlanarConfiguration = 284,
                  TileWidth = 322, TileLength = 323, TileOffsets = 324, TileByteCounts = 325,
                  JpegTables = 347, XmlPacket = 700, ColourProfile = 34675;
constexpr quint16 NoCompression = 1, OldJpeg = 6, Jpeg = 7;

// How many values of tag a page keeps: those that lay out its pixels and give their
// colours; 0 for the tags that go.
quint32 keptCount(quint16 tag, quint32 samples, quint32 bits)
{
    switch (tag) {
    case 254:
    case 255:
    case 256:
    case 257:
    case 259:
    case 262:
    case 266:
    case 274:
    case 277:
    case 278:
    case 282:
    case 283:
    case 284:
    case 292:
    case 293:
    case 296:
    case 317:
    case 322:
    case 323:
    case 531:
        return 1;
    case 297:
    case 318:
    case 530:
        return 2;
    case 529:
        return 3;
    case 319:
    case 532:
        return 6;
    case 258:
    case 338:
    case 339:
        return samples;
    case 301:
    case 320: // a curve or colour map of 2^bits entries
        return 3u << std::min(bits, 16u);
    default:
        return 0;
    }
}

bool pieces(quint16 tag)
{
    return tag == StripOffsets || tag == StripByteCounts || tag == TileOffsets ||
           tag == TileByteCounts;
}

// The most a tag's value is read with: the tables of strips or tiles of a large picture,
// a colour profile; the other tags kept take a few KB at most.
qint64 maxValueBytes(quint16 tag)
{
    // Strip and tile tables may reach 16 MiB, the profile its own limit, and the rest 1 MiB;
    // larger values are dropped.
    if (pieces(tag))
        return 16 << 20;
    return tag == ColourProfile ? IccProfile::MaxBytes : 1 << 20;
}

struct Entry
{
    quint16 type = 0;
    quint32 count = 0;
    QByteArray value;
};
using Entries = QMap<quint16, Entry>;

class Reader
{
public:
    Reader(QFile& file, bool bigEndian) : m_file(file), m_bigEndian(bigEndian) {}

    quint32 number(const QByteArray& bytes, qsizetype at, int size) const
    {
        return Endian::read(bytes.constData() + at, size, m_bigEndian);
    }

    QByteArray bytesAt(qint64 offset, qint64 size)
    {
        return m_file.seek(offset) ? m_file.read(size) : QByteArray();
    }

    // The entries of the directory at offset that a copy may keep, and where the next
    // one is; false when it cannot be read.
    bool directory(quint32 offset, Entries& entries, quint32& next)
    {
        const QByteArray countBytes = bytesAt(offset, 2);
        if (countBytes.size() < 2)
            return false;
        const quint32 count = number(countBytes, 0, 2);
        // Reads the 12-byte entries and the 4-byte next offset: 5 entries need 60 bytes and read
        // up to 64. A table that has its entries but not the next field gives next 0, which ends
        // the chain.
        const QByteArray table = bytesAt(qint64(offset) + 2, 12 * qint64(count) + 4);
        if (table.size() < 12 * qint64(count))
            return false;
        next = table.size() == 12 * qint64(count) + 4 ? number(table, 12 * count, 4) : 0;
        for (quint32 i = 0; i < count; ++i) {
            const quint16 tag = quint16(number(table, 12 * i, 2));
            // Tags that are neither kept nor rewritten are skipped before their values are read.
            if (!keptCount(tag, 1, 1) && !pieces(tag) && tag != JpegTables && tag != ColourProfile)
                continue;
            Entry entry{quint16(number(table, 12 * i + 2, 2)), number(table, 12 * i + 4, 4), {}};
            // Value bytes are count times element bytes. Ascii values, unknown types (size 0) and
            // values over the limit are dropped.
            const qint64 size = qint64(entry.count) * TiffIfd::elementBytes(entry.type);
            if (entry.type == TiffIfd::Ascii || size == 0 || size > maxValueBytes(tag))
                continue;
            // Values of up to 4 bytes lie in the entry itself, longer ones at the offset it holds.
            // A value the file cuts short is dropped, and the directory still counts as read.
            entry.value = size <= 4 ? table.mid(12 * i + 8, size)
                                    : bytesAt(number(table, 12 * i + 8, 4), size);
            if (entry.value.size() == size)
                entries.insert(tag, entry);
        }
        return true;
    }

    // The values of a tag of whole numbers.
    QList<quint32> numbers(const Entry& entry) const
    {
        QList<quint32> values;
        const int size = TiffIfd::elementBytes(entry.type);
        // Only Byte, Short and Long read as numbers; any other type gives an empty list, which
        // callers take as missing.
        if (entry.type != TiffIfd::Short && entry.type != TiffIfd::Long &&
            entry.type != TiffIfd::Byte)
            return values;
        for (quint32 i = 0; i < entry.count; ++i)
            values.append(number(entry.value, i * size, size));
        return values;
    }

    quint32 first(const Entries& entries, quint16 tag, quint32 otherwise) const
    {
        const QList<quint32> values = numbers(entries.value(tag));
        return values.isEmpty() ? otherwise : values.first();
    }

private:
    QFile& m_file;
    bool m_bigEndian;
};

// The JPEG tables of JPEG-coded pieces, rebuilt.
QByteArray cleanTables(const QByteArray& tables)
{
    // Runs the tables through the JPEG rebuild, with no kept details, into memory; the output is
    // taken however far the rebuild got.
    QBuffer in;
    in.setData(tables);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ByteReader reader(in);
    JpegRebuild::Survey survey;
    JpegRebuild::rebuild(reader, &out, {}, survey);
    return out.data();
}

class Writer
{
public:
    Writer(QFile& source, QIODevice& out, bool bigEndian)
        : m_source(source), m_out(out), m_reader(source, bigEndian), m_bigEndian(bigEndian)
    {
    }

    bool whole() const { return m_whole; }

    // Writes the page whose directory is at offset, and where the next one is; false
    // when it cannot be made.
    bool page(quint32 offset, const KeptDetails* kept, quint32& next)
    {
        Entries entries;
        if (!m_reader.directory(offset, entries, next))
            return false;
        // Missing tags default to one sample, one bit and no compression.
        const quint32 samples = m_reader.first(entries, SamplesPerPixel, 1);
        const QList<quint32> bitList = m_reader.numbers(entries.value(BitsPerSample));
        const quint32 bits = bitList.isEmpty() ? 1 : bitList.first();
        const quint32 compression = m_reader.first(entries, Compression, NoCompression);
        const bool tiled = entries.contains(TileOffsets);
        const quint16 offsetsTag = tiled ? TileOffsets : StripOffsets;
        const quint16 countsTag = tiled ? TileByteCounts : StripByteCounts;
        const QList<quint32> offsets = m_reader.numbers(entries.value(offsetsTag));
        const QList<quint32> counts = m_reader.numbers(entries.value(countsTag));
        // Old-style JPEG, no pieces, or offsets and counts of unequal length mean the page cannot
        // be made.
        if (compression == OldJpeg || offsets.isEmpty() || offsets.size() != counts.size())
            return false;

        TiffIfd ifd;
        // Kept tags are copied with at most the values keptCount allows: a BitsPerSample of 4
        // values on a 3-sample page keeps 3. Piece tags, the tables and the profile get 0 there
        // and are set anew below.
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const quint32 most = keptCount(it.key(), samples, bits);
            if (most == 0)
                continue;
            const quint32 count = std::min(it->count, most);
            ifd.set(it.key(), it->type, count,
                    it->value.left(qint64(count) * TiffIfd::elementBytes(it->type)));
        }
        if (entries.contains(JpegTables)) {
            const QByteArray clean = cleanTables(entries.value(JpegTables).value);
            ifd.set(JpegTables, TiffIfd::Undefined, quint32(clean.size()), clean);
        }
        if (entries.contains(ColourProfile)) {
            const QByteArray profile = IccProfile::trimmed(entries.value(ColourProfile).value);
            ifd.set(ColourProfile, TiffIfd::Undefined, quint32(profile.size()), profile);
        }
        QList<quint32> newOffsets, newCounts;
        // Pieces are written in order at the current end of out. Their new offsets and counts come
        // from what was written, so rebuilt JPEG pieces may change length.
        for (qsizetype i = 0; i < offsets.size(); ++i) {
            const qint64 at = m_out.pos();
            if (at > 0xFFFFFFFFLL)
                return false;
            // A short piece clears m_whole, but the page goes on with that piece kept as far as it
            // went.
            m_whole &= copyPiece(offsets.at(i),
                                 std::min<qint64>(counts.at(i), pieceBytes(entries, bitList, i)),
                                 compression == Jpeg);
            newOffsets.append(quint32(at));
            newCounts.append(quint32(m_out.pos() - at));
        }
        ifd.setLongs(offsetsTag, newOffsets, m_bigEndian);
        ifd.setLongs(countsTag, newCounts, m_bigEndian);
        // kept adds its tags to this directory, and its XMP goes in as Byte values of tag 700.
        if (kept) {
            kept->addTo(ifd, m_bigEndian);
            if (!kept->xmp.isEmpty())
                ifd.set(XmlPacket, TiffIfd::Byte, quint32(kept->xmp.size()), kept->xmp);
        }
        return writeDirectory(ifd);
    }

private:
    // At most the bytes of a piece of uncompressed pixels, so nothing after them goes
    // along; compressed pieces are as long as they say.
    qint64 pieceBytes(const Entries& entries, const QList<quint32>& bitList, qsizetype index) const
    {
        // Compressed pieces are not capped. For uncompressed ones, bits per pixel is the sum of
        // the bit values, or the first value times samples when fewer values are given, or a
        // single sample's bits when planar configuration is 2.
        if (m_reader.first(entries, Compression, NoCompression) != NoCompression)
            return std::numeric_limits<qint64>::max();
        const bool planes = m_reader.first(entries, PlanarConfiguration, 1) == 2;
        qint64 pixelBits = 0;
        for (quint32 bits : bitList)
            pixelBits += bits;
        const quint32 samples = m_reader.first(entries, SamplesPerPixel, 1);
        if (bitList.size() < qsizetype(samples))
            pixelBits = qint64(bitList.isEmpty() ? 1 : bitList.first()) * samples;
        if (planes)
            pixelBits = bitList.isEmpty() ? 1 : bitList.first();
        const auto rowBytes = [&](qint64 width) { return (width * pixelBits + 7) / 8; };
        // A tile is TileLength rows of TileWidth pixels.
        if (entries.contains(TileOffsets))
            return m_reader.first(entries, TileLength, 0) *
                   rowBytes(m_reader.first(entries, TileWidth, 0));
        // For strips: 640 wide at 8,8,8 bits gives 1920-byte rows. With height 100 and 32 rows per
        // strip there are 4 strips per plane, and strip 3 holds the 4 rows left, 7680 bytes. index
        // % perPlane repeats this for each plane. A missing RowsPerStrip means one strip, and max
        // 1 guards a zero height.
        const qint64 height = m_reader.first(entries, 257, 0);
        const qint64 rows = std::max<qint64>(
            1, std::min<qint64>(m_reader.first(entries, RowsPerStrip, 0xFFFFFFFF), height));
        const qint64 perPlane = std::max<qint64>(1, (height + rows - 1) / rows);
        const qint64 left = height - (index % perPlane) * rows;
        return std::clamp<qint64>(left, 0, rows) * rowBytes(m_reader.first(entries, 256, 0));
    }

    // False when the file ends before the piece does.
    bool copyPiece(qint64 offset, qint64 size, bool jpeg)
    {
        if (!m_source.seek(offset))
            return false;
        // The reader stops at size bytes. JPEG pieces count only when their rebuild is whole;
        // others are copied byte for byte.
        ByteReader reader(m_source, size);
        JpegRebuild::Survey survey;
        if (jpeg)
            return JpegRebuild::rebuild(reader, &m_out, {}, survey) == Walked::Whole;
        return reader.copy(size, &m_out);
    }

    bool writeDirectory(const TiffIfd& ifd)
    {
        // Directories start at even offsets, so an odd end gets one zero byte first.
        if (m_out.pos() % 2)
            m_out.write(QByteArray(1, '\0'));
        const qint64 at = m_out.pos();
        qsizetype nextField = 0;
        const QByteArray bytes =
            at > 0xFFFFFFFFLL ? QByteArray() : ifd.encode(quint32(at), m_bigEndian, &nextField);
        if (bytes.isEmpty())
            return false;
        m_out.write(bytes);
        const qint64 end = m_out.pos();
        // Patches the pointer that leads here, then returns to the end. The pointer is the
        // header's at 4 for the first page; the new directory's next field becomes the pointer for
        // the page after.
        m_out.seek(m_pointerAt);
        m_out.write(Endian::write(quint32(at), 4, m_bigEndian));
        m_out.seek(end);
        m_pointerAt = at + nextField;
        return true;
    }

    QFile& m_source;
    QIODevice& m_out;
    Reader m_reader;
    bool m_bigEndian;
    qint64 m_pointerAt = 4; // where the offset of the next directory goes
    bool m_whole = true;    // every page and piece so far was there whole
};
} // namespace

Walked rebuild(QFile& source, QIODevice& out, const KeptDetails& kept)
{
    const QByteArray header = source.read(8);
    const bool bigEndian = header.startsWith(QByteArray("MM\0*", 4));
    // A header under 8 bytes, or one starting with neither MM\0* nor II*\0, is not made.
    if (header.size() < 8 || !(bigEndian || header.startsWith(QByteArray("II*\0", 4))))
        return Walked::NotMade;
    // The header's first offset is written as 0 and set when the first directory is written.
    out.write(header.left(4) + QByteArray(4, '\0'));
    Writer writer(source, out, bigEndian);
    quint32 offset = Endian::read(header.constData() + 4, 4, bigEndian);
    QSet<quint32> seen;
    // seen stops at an offset met before, so a loop in the chain ends the walk.
    for (int page = 0; page < MaxPages && offset != 0 && !seen.contains(offset); ++page) {
        seen.insert(offset);
        quint32 next = 0;
        // A first page that fails means nothing is made; a later one leaves the pages before it,
        // cut short.
        if (!writer.page(offset, page == 0 ? &kept : nullptr, next))
            return page > 0 ? Walked::CutShort : Walked::NotMade;
        offset = next;
    }
    if (seen.isEmpty())
        return Walked::NotMade;
    return writer.whole() ? Walked::Whole : Walked::CutShort;
}

} // namespace TiffRebuild

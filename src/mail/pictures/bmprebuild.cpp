/*
 * Rebuilds a BMP by reading its file header, info header, masks and palette from source, checking
 * them against the layouts accepted here, and writing a fresh copy to out. Size and count fields
 * are set from what is actually written, and reserved and profile fields are cleared. The pixel
 * rows are copied through a ByteReader bounded to the expected byte count. An embedded profile is
 * then appended, the header is rewritten in place to point at it, and the total size is patched in
 * last.
 */
#include "bmprebuild.h"

#include "bytereader.h"
#include "iccprofile.h"
#include "tiffifd.h"

#include <QFile>

namespace BmpRebuild {
namespace {
constexpr qint64 FileHeaderBytes = 14;
constexpr quint32 Linked = 0x4C494E4B;   // 'LINK': a profile named by its file
constexpr quint32 Embedded = 0x4D424544; // 'MBED'
constexpr quint32 StandardRgb = 0x73524742;
// The fields of the larger headers, from the start of the header.
constexpr int SizeImageAt = 20, ColoursUsedAt = 32, ColoursImportantAt = 36, SpaceTypeAt = 56,
              ProfileDataAt = 112, ProfileSizeAt = 116, ReservedAt = 120;

quint32 number(const QByteArray& bytes, qsizetype at, int size)
{
    // Reads little-endian; an offset running past the bytes yields 0, which the callers treat as
    // absent or invalid.
    return at + size <= bytes.size() ? Endian::read(bytes.constData() + at, size, false) : 0;
}

void setNumber(QByteArray& bytes, qsizetype at, quint32 value)
{
    if (at + 4 <= bytes.size())
        bytes.replace(at, 4, Endian::write(value, 4, false));
}

bool knownHeader(quint32 size)
{
    for (quint32 known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (size == known)
            return true;
    return false;
}
} // namespace

Walked rebuild(QFile& source, QIODevice& out)
{
    const QByteArray fileHeader = source.read(FileHeaderBytes);
    // peek leaves these bytes in the stream, so the next read takes the whole info header, its
    // size field included.
    const quint32 headerSize = number(source.peek(4), 0, 4);
    if (fileHeader.size() < FileHeaderBytes || !fileHeader.startsWith("BM") ||
        !knownHeader(headerSize))
        return Walked::NotMade;
    QByteArray header = source.read(headerSize);
    if (header.size() < qsizetype(headerSize))
        return Walked::NotMade;
    const bool core = headerSize == 12;
    const qint64 width = core ? number(header, 4, 2) : qint32(number(header, 4, 4));
    const qint64 height = core ? number(header, 6, 2) : qint32(number(header, 8, 4));
    const quint32 bits = number(header, core ? 10 : 14, 2);
    const quint32 compression = headerSize >= 20 ? number(header, 16, 4) : 0;
    const bool os2 = headerSize == 16 || headerSize == 64;
    // A negative height is allowed and marks rows stored top down, hence the absolute value when
    // sizing the pixels.
    if (width <= 0 || height == 0 || compression == 4 || compression == 5 || compression > 6 ||
        (os2 && compression >= 3))
        return Walked::NotMade;
    bool knownBits = false;
    for (quint32 known : {1u, 2u, 4u, 8u, 16u, 24u, 32u, 64u})
        knownBits |= bits == known;
    if (!knownBits)
        return Walked::NotMade;

    // Colour masks after a header too short to hold them, then the palette.
    const qint64 masks = headerSize == 40 ? (compression == 3 ? 12 : compression == 6 ? 16 : 0) : 0;
    const qint64 entryBytes = core ? 3 : 4;
    const quint32 used = headerSize >= 36 ? number(header, ColoursUsedAt, 4) : 0;
    const qint64 fullPalette = bits <= 8 ? qint64(1) << bits : 0;
    const qint64 pixelsAt = number(fileHeader, 10, 4);
    // The palette must fit between the headers and the pixel offset: pixels at 1078 with a 40-byte
    // header and no masks leave (1078-14-40)/4 = 256 entries.
    const qint64 paletteRoom = (pixelsAt - FileHeaderBytes - headerSize - masks) / entryBytes;
    // A used count of 0, or one not below 2^bits, means the full palette; the result is capped by
    // that room and never goes below 0.
    const qint64 entries = std::clamp<qint64>(used && used < fullPalette ? used : fullPalette, 0,
                                              std::max<qint64>(0, paletteRoom));
    const QByteArray colours = source.read(masks + entries * entryBytes);
    if (colours.size() < masks + entries * entryBytes)
        return Walked::NotMade;
    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72+31)/32*4 = 12 bytes.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const bool coded = compression == 1 || compression == 2;
    const quint32 sizeImage = headerSize >= 24 ? number(header, SizeImageAt, 4) : 0;
    // RLE pixels have no fixed row size, so their length comes from the header's image size, or
    // else runs from the pixel offset to the end of the file.
    const qint64 pixelBytes =
        coded ? (sizeImage ? sizeImage : source.size() - pixelsAt) : rowBytes * std::abs(height);

    if (headerSize >= 40) {
        setNumber(header, SizeImageAt, coded ? quint32(pixelBytes) : 0);
        setNumber(header, ColoursUsedAt, bits <= 8 ? quint32(entries) : 0);
        setNumber(header, ColoursImportantAt, 0);
    }
    if (headerSize == 64) // OS/2's halftoning fields and an application's own number
        header.replace(40, 24, QByteArray(24, '\0'));
    QByteArray profile;
    if (headerSize >= 108) {
        const quint32 space = number(header, SpaceTypeAt, 4);
        if (headerSize == 124 && space == Embedded &&
            number(header, ProfileSizeAt, 4) <= IccProfile::MaxBytes &&
            source.seek(FileHeaderBytes + number(header, ProfileDataAt, 4)))
            profile = IccProfile::trimmed(source.read(number(header, ProfileSizeAt, 4)));
        // A linked profile, or an embedded one that was not read, is replaced by the standard RGB
        // space, so the header refers to no profile data.
        if (space == Linked || (space == Embedded && profile.isEmpty()))
            setNumber(header, SpaceTypeAt, StandardRgb);
        setNumber(header, ProfileDataAt, 0);
        setNumber(header, ProfileSizeAt, 0);
        setNumber(header, ReservedAt, 0);
    }
    const qint64 newPixelsAt = FileHeaderBytes + headerSize + colours.size();
    // The file size is left as zero here and patched once everything has been written.
    out.write("BM" + QByteArray(8, '\0') + Endian::write(quint32(newPixelsAt), 4, false) + header +
              colours);
    bool whole = false;
    if (source.seek(pixelsAt)) {
        ByteReader pixels(source, pixelBytes);
        whole = pixels.copy(pixelBytes, &out);
    }
    // The profile goes after the pixels; its offset is stored relative to the start of the info
    // header, which is then written over the one already in out.
    if (!profile.isEmpty()) {
        const qint64 profileAt = out.pos();
        out.write(profile);
        setNumber(header, ProfileDataAt, quint32(profileAt - FileHeaderBytes));
        setNumber(header, ProfileSizeAt, quint32(profile.size()));
        out.seek(FileHeaderBytes);
        out.write(header);
    }
    const qint64 size = out.size();
    out.seek(2);
    out.write(Endian::write(quint32(size), 4, false));
    // The size field is written first and holds only the low 32 bits; a file larger than that is
    // reported as NotMade.
    if (size > 0xFFFFFFFFLL)
        return Walked::NotMade;
    // CutShort when the pixel copy ended before pixelBytes were passed.
    return whole ? Walked::Whole : Walked::CutShort;
}

} // namespace BmpRebuild

/*
 * Writes a new PNG from a source PNG. It keeps the header, the pixel chunks, the chunks that draw
 * the picture and a re-stored colour profile, and skips every other chunk. The kept details go in
 * right after the header as an eXIf chunk and an XMP iTXt chunk, so the source's own text and EXIF
 * chunks never reach the copy. rebuild reads chunk by chunk through ByteReader and returns Whole
 * at IEND. It returns CutShort when the input ends early or stops looking like chunks, leaving
 * what was written so far in out.
 */
#include "pngrebuild.h"

#include "bytereader.h"
#include "iccprofile.h"
#include "tiffifd.h"

#include <QIODevice>
#include <zlib.h>

namespace PngRebuild {
namespace {
const QByteArray Signature("\x89PNG\r\n\x1A\n", 8);

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    // The check sum covers the type and data but not the length; the length and the sum take four
    // bytes each around them.
    const QByteArray typed = type + data;
    const quint32 crc =
        quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typed.constData()),
                      uInt(typed.size())));
    return Endian::write(quint32(data.size()), 4, true) + typed + Endian::write(crc, 4, true);
}

bool isType(const QByteArray& type)
{
    // The type comes from bytes 4 to 7 of an 8-byte head; anything but letters there means the
    // stream is no longer chunks.
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// The samples of a pixel of colourType, as sBIT gives their bits.
quint32 channels(int colourType)
{
    switch (colourType) {
    case 0:
        return 1;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 3;
    }
}

// True for a chunk that draws the picture and whose length is what its fields take, for
// a picture of colourType.
bool drawing(const QByteArray& type, quint32 length, int colourType)
{
    const bool palette = colourType == 3;
    // A palette holds up to 256 entries of three bytes, so at most 768 bytes.
    if (type == "PLTE")
        return length % 3 == 0 && length <= 768;
    if (type == "tRNS")
        return palette ? length <= 256
                       : (colourType == 0 && length == 2) || (colourType == 2 && length == 6);
    if (type == "sBIT")
        return length == channels(colourType);
    if (type == "bKGD")
        return length == (palette ? 1u : colourType == 0 || colourType == 4 ? 2u : 6u);
    // A fixed-size chunk is kept only at exactly its size; any type not named here is dropped.
    for (const auto& [fixed, size] : {std::pair{"gAMA", 4u},
                                      {"cHRM", 32u},
                                      {"sRGB", 1u},
                                      {"pHYs", 9u},
                                      {"cICP", 4u},
                                      {"acTL", 8u},
                                      {"fcTL", 26u}})
        if (type == fixed)
            return length == size;
    return false;
}

// The profile of an iCCP chunk, inflated, cut to its own size, and stored again under a
// plain name; nothing when it does not inflate whole.
QByteArray profileChunk(const QByteArray& data)
{
    const qsizetype name = data.indexOf('\0');
    // The profile name must be 1 to 79 bytes, and the compression method byte after its terminator
    // must be present and be 0.
    if (name < 1 || name > 79 || name + 2 > data.size() || data.at(name + 1) != 0)
        return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray profile;
    // Inflates in 64 KiB steps. Once the profile passes IccProfile::MaxBytes the loop stops with
    // Z_OK, which then gives no chunk, as does any other end short of Z_STREAM_END.
    QByteArray buffer(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + name + 2));
    stream.avail_in = uInt(data.size() - name - 2);
    int result = Z_OK;
    while (result == Z_OK && profile.size() <= IccProfile::MaxBytes) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        profile.append(buffer.constData(), buffer.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    profile = IccProfile::trimmed(profile);
    uLongf packedSize = compressBound(uLong(profile.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(profile.constData()), uLong(profile.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.truncate(qsizetype(packedSize));
    // The profile is stored under a fixed name with compression method 0, so the source's profile
    // name does not carry over.
    return chunk("iCCP", QByteArray("ICC profile\0\0", 13) + packed);
}
} // namespace

Walked rebuild(ByteReader& in, QIODevice& out, const KeptDetails& kept)
{
    if (in.read(8) != Signature)
        return Walked::NotMade;
    // The first chunk is read whole (8 bytes of length and type, 13 of data, 4 of check sum) and
    // must be IHDR.
    const QByteArray header = in.read(8 + 13 + 4);
    if (header.size() < 25 || header.mid(0, 8) != QByteArray("\0\0\0\x0DIHDR", 8))
        return Walked::NotMade;
    // Byte 9 of IHDR's data is the colour type, which decides below which chunk lengths are valid.
    const int colourType = quint8(header.at(8 + 9));
    out.write(Signature + header);
    const QByteArray exif = kept.exifBlock();
    if (!exif.isEmpty())
        out.write(chunk("eXIf", exif));
    if (!kept.xmp.isEmpty())
        out.write(chunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + kept.xmp));
    for (;;) {
        const QByteArray head = in.read(8);
        if (head.size() < 8)
            return Walked::CutShort;
        const quint32 length = Endian::read(head.constData(), 4, true);
        const QByteArray type = head.mid(4);
        // PNG lengths stop at 2^31 - 1. A larger length, or a type that is not four letters, ends
        // the walk.
        if (length > 0x7FFFFFFFu || !isType(type))
            return Walked::CutShort;            // not a chunk: the rest is not the picture's
        // Every branch below consumes rest, so the next read starts at the next chunk's head.
        const qint64 rest = qint64(length) + 4; // the data and its check sum
        if (type == "IEND") {
            // A new IEND is written, and nothing after it in the source is read.
            out.write(chunk("IEND", {}));
            return Walked::Whole;
        }
        if (type == "IDAT" || type == "fdAT") {
            // Pixels cut short are kept as far as they go.
            out.write(head);
            // The head goes out before the data is copied, so the pixel chunk and its check sum
            // follow it unchanged.
            if (!in.copy(rest, &out))
                return Walked::CutShort;
        } else if (drawing(type, length, colourType) ||
                   (type == "iCCP" && length <= IccProfile::MaxBytes)) {
            const QByteArray data = in.read(rest);
            if (data.size() < rest)
                return Walked::CutShort;
            // data.left(length) leaves out the check sum, since profileChunk makes its own. A
            // profile that does not inflate gives an empty chunk, so nothing is written for it.
            out.write(type == "iCCP" ? profileChunk(data.left(length)) : head + data);
        } else if (!in.copy(rest, nullptr)) {
            return Walked::CutShort;
        }
    }
}

} // namespace PngRebuild

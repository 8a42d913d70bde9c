/*
 * Rebuilds a WebP chunk by chunk. Pixel chunks, the animation header and frames, and an early
 * colour profile are copied; every other chunk is skipped; the kept EXIF and XMP go at the end.
 * The RIFF size, each frame size and the VP8X flags byte are written as zeros and patched once
 * known. With out null the walk only reads, still filling survey with whether lossless or alpha
 * pixels were met.
 */
#include "webprebuild.h"

#include "bytereader.h"
#include "iccprofile.h"
#include "tiffifd.h"

#include <QIODevice>

namespace WebpRebuild {
namespace {
enum Flag : quint8
{
    Animation = 0x02,
    Xmp = 0x04,
    Exif = 0x08,
    Alpha = 0x10,
    Icc = 0x20
};
// The VP8X fields: the first 4 bytes are written anew as the flags and zeros, and the 6 after them
// are copied.
constexpr qsizetype ExtendedBytes = 10;

QByteArray number(quint32 value, int size)
{
    return Endian::write(value, size, false);
}

// RIFF chunks have even lengths: 5 data bytes give an 8-byte head, the 5 bytes and one zero.
QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    return type + number(quint32(data.size()), 4) + data +
           (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// The canvas of a simple file, from the start of its VP8 or VP8L chunk; 0 × 0 when it
// cannot be read there.
struct Canvas
{
    quint32 width = 0;
    quint32 height = 0;
    bool alpha = false;
};

// For VP8, when the three bytes at 3 match, the low 14 bits of the two 16-bit fields after them
// give width and height. For VP8L, after the 0x2F byte, 32 bits hold width − 1 and height − 1 in
// 14 bits each and alpha at bit 28, so 639 gives width 640.
Canvas canvasOf(const QByteArray& type, const QByteArray& start)
{
    Canvas canvas;
    if (type == "VP8 " && start.size() >= 10 && start.mid(3, 3) == "\x9D\x01\x2A") {
        canvas.width = Endian::read(start.constData() + 6, 2, false) & 0x3FFF;
        canvas.height = Endian::read(start.constData() + 8, 2, false) & 0x3FFF;
    } else if (type == "VP8L" && start.size() >= 5 && quint8(start.at(0)) == 0x2F) {
        const quint32 bits = Endian::read(start.constData() + 1, 4, false);
        canvas.width = (bits & 0x3FFF) + 1;
        canvas.height = ((bits >> 14) & 0x3FFF) + 1;
        canvas.alpha = (bits >> 28) & 1;
    }
    return canvas;
}

class Walk
{
public:
    Walk(ByteReader& in, QIODevice* out, Survey& survey) : m_in(in), m_out(out), m_survey(survey) {}

    void put(const QByteArray& bytes)
    {
        if (m_out)
            m_out->write(bytes);
    }

    // Where the next byte goes, to come back to it; -1 when only looking.
    qint64 place() const { return m_out ? m_out->pos() : -1; }

    // Sets bytes at a place given before; nothing when only looking.
    void patch(qint64 at, const QByteArray& bytes)
    {
        if (!m_out || at < 0)
            return;
        const qint64 end = m_out->pos();
        m_out->seek(at);
        m_out->write(bytes);
        m_out->seek(end);
    }

    // A chunk of pixels, copied with its header and a zero pad; false when cut short.
    bool copy(const QByteArray& head, quint32 size)
    {
        m_survey.lossless |= head.startsWith("VP8L");
        m_survey.alpha |= head.startsWith("ALPH");
        put(head);
        if (!m_in.copy(size, m_out))
            return false;
        // The source's pad byte is read, and a zero is written in its place.
        if (size % 2) {
            m_in.get();
            put(QByteArray(1, '\0'));
        }
        return true;
    }

    bool skip(quint32 size) { return m_in.copy(qint64(size) + size % 2, nullptr); }

    // An animation frame: where and how long it shows, and its pixels.
    bool frame(quint32 size)
    {
        const QByteArray header = m_in.read(16);
        if (header.size() < 16)
            return false;
        const qint64 start = place();
        // The frame's size goes in as 0 and is patched below. Of the 16-byte header, the last byte
        // keeps only its low two bits.
        put("ANMF" + number(0, 4) + header.left(15) + char(header.at(15) & 0x03));
        // left is what the frame holds after its header; each sub-chunk takes its 8-byte head, its
        // data and its pad. Only ALPH, VP8 and VP8L are kept.
        qint64 left = qint64(size) - 16;
        bool whole = true;
        while (whole && left >= 8) {
            const QByteArray head = m_in.read(8);
            if (head.size() < 8)
                break;
            const quint32 part = Endian::read(head.constData() + 4, 4, false);
            left -= 8 + qint64(part) + part % 2;
            const QByteArray type = head.left(4);
            whole =
                type == "ALPH" || type == "VP8 " || type == "VP8L" ? copy(head, part) : skip(part);
        }
        // A tail shorter than a chunk head is read and dropped.
        if (whole && left > 0)
            whole = m_in.copy(left, nullptr);
        // The frame size leaves out the frame's own 8-byte head.
        if (start >= 0)
            patch(start + 4, number(quint32(place() - start - 8), 4));
        return whole;
    }

private:
    ByteReader& m_in;
    QIODevice* m_out;
    Survey& m_survey;
};
} // namespace

Walked rebuild(ByteReader& in, QIODevice* out, const KeptDetails& kept, Survey& survey)
{
    const QByteArray header = in.read(12);
    if (header.size() < 12 || !header.startsWith("RIFF") || header.mid(8) != "WEBP")
        return Walked::NotMade;
    Walk walk(in, out, survey);
    const qint64 start = walk.place();
    walk.put(header.left(4) + number(0, 4) + header.mid(8)); // its size is set at the end
    const QByteArray exif = kept.exifBlock();
    // The EXIF and XMP flags come from the kept details; the file's own flags supply only Alpha
    // and Animation.
    quint8 flags = (exif.isEmpty() ? 0 : Exif) | (kept.xmp.isEmpty() ? 0 : Xmp);
    bool extended = false;
    qint64 flagsAt = -1;
    bool pixelsSeen = false;
    // The RIFF size counts the WEBP tag, so 4 bytes come off.
    qint64 left = qint64(Endian::read(header.constData() + 4, 4, false)) - 4;
    bool whole = true;
    for (bool first = true; whole && left >= 8; first = false) {
        const QByteArray head = in.read(8);
        if (head.size() < 8) {
            whole = false;
            break;
        }
        const QByteArray type = head.left(4);
        const quint32 size = Endian::read(head.constData() + 4, 4, false);
        left -= 8 + qint64(size) + size % 2;
        // VP8X is taken only as the first chunk; later ones are skipped. Its flags byte is written
        // as 0 and set at the end from flags.
        if (first && type == "VP8X") {
            // Its fields; whatever a longer header holds after them is not one of them.
            const QByteArray fields = in.read(ExtendedBytes);
            if (size < ExtendedBytes || fields.size() < ExtendedBytes)
                return Walked::NotMade;
            flags |= quint8(fields.at(0)) & (Alpha | Animation);
            extended = true;
            // flagsAt is past the 8-byte chunk head, at the flags byte.
            flagsAt = walk.place() + 8;
            walk.put(chunk("VP8X", QByteArray(4, '\0') + fields.mid(4)));
            whole = walk.skip(size - ExtendedBytes);
            continue;
        }
        // Up to 16 bytes are read to find the canvas. When it cannot be read, no VP8X is made and
        // the kept details are not added.
        if (first && (type == "VP8 " || type == "VP8L") && flags) {
            // A simple file gets the extended header that says it holds the details kept.
            const QByteArray startOfPixels = in.read(std::min<quint32>(size, 16));
            const Canvas canvas = canvasOf(type, startOfPixels);
            if (canvas.width && canvas.height) {
                flags |= canvas.alpha ? Alpha : 0;
                extended = true;
                flagsAt = walk.place() + 8;
                // 640 × 480 is written as 639 and 479.
                walk.put(chunk("VP8X", QByteArray(4, '\0') + number(canvas.width - 1, 3) +
                                           number(canvas.height - 1, 3)));
            }
            survey.lossless |= type == "VP8L";
            walk.put(head + startOfPixels);
            whole = startOfPixels.size() == qsizetype(std::min<quint32>(size, 16)) &&
                    in.copy(size - startOfPixels.size(), out);
            if (whole && size % 2) {
                in.get();
                walk.put(QByteArray(1, '\0'));
            }
            pixelsSeen = true;
            continue;
        }
        // Pixel chunks are copied wherever they come; an ALPH one sets Alpha.
        if (type == "VP8 " || type == "VP8L" || type == "ALPH") {
            flags |= type == "ALPH" ? Alpha : 0;
            whole = walk.copy(head, size);
            pixelsSeen = true;
        } else if (type == "ANMF" && size >= 16) {
            whole = walk.frame(size);
            pixelsSeen = true;
        } else if (type == "ANIM" && size == 6) {
            const QByteArray fields = in.read(6);
            whole = fields.size() == 6;
            walk.put(chunk("ANIM", fields));
            flags |= Animation;
        } else if (type == "ICCP" && !pixelsSeen && size <= IccProfile::MaxBytes) {
            const QByteArray profile = in.read(qint64(size) + size % 2);
            whole = profile.size() == qint64(size) + size % 2;
            walk.put(chunk("ICCP", IccProfile::trimmed(profile.left(size))));
            flags |= Icc;
        } else {
            whole = walk.skip(size);
        }
    }
    // A simple file without an extended header holds its pixels alone.
    if (extended) {
        if (flags & Exif)
            walk.put(chunk("EXIF", exif));
        if (flags & Xmp)
            walk.put(chunk("XMP ", kept.xmp));
        walk.patch(flagsAt, QByteArray(1, char(flags)));
    }
    // The RIFF size is everything after its 8-byte head. With out null, start is -1 and nothing is
    // patched.
    if (start >= 0)
        walk.patch(start + 4, number(quint32(walk.place() - start - 8), 4));
    return whole ? Walked::Whole : Walked::CutShort;
}

} // namespace WebpRebuild

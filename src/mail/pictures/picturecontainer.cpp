#include "picturecontainer.h"

#include "bytereader.h"

#include <QFile>
#include <QSaveFile>

namespace PictureContainer {
namespace {
using PictureFormat::Kind;

// What becomes of one block of the file.
enum class Block
{
    Keep,   // draws the picture: copied
    Judged, // EXIF or XMP, whose contents PictureDetails judges: not copied
    Other   // anything else: not copied, and the picture counts as holding details
};

struct Walk
{
    ByteReader& in;
    QIODevice* out; // null when only looking
    bool others = false;

    void put(const QByteArray& bytes)
    {
        if (out)
            out->write(bytes);
    }
};

QByteArray bigEndian16(int value)
{
    return QByteArray(1, char(value >> 8)) + char(value & 0xFF);
}

Block jpegBlock(int marker, const QByteArray& payload)
{
    const auto startsWith = [&](const char* text, qsizetype size) {
        return payload.startsWith(QByteArray(text, size));
    };
    switch (marker) {
    case 0xE0:
        return startsWith("JFIF\0", 5) || startsWith("JFXX\0", 5) ? Block::Keep : Block::Other;
    case 0xE1:
        return startsWith("Exif\0", 5) || startsWith("http://ns.adobe.com/xap/1.0/\0", 29)
                   ? Block::Judged
                   : Block::Other;
    case 0xE2:
        return startsWith("ICC_PROFILE\0", 12) ? Block::Keep : Block::Other;
    case 0xEE:
        return startsWith("Adobe", 5) ? Block::Keep : Block::Other;
    case 0xFE: // a comment
        return Block::Other;
    default:
        return marker >= 0xE0 && marker <= 0xEF ? Block::Other : Block::Keep;
    }
}

// The marker after the current segment; bytes that are no marker before it are skipped
// as decoders skip them. -1 at the end of the file.
int nextMarker(Walk& walk)
{
    int byte = walk.in.get();
    while (byte >= 0 && byte != 0xFF) {
        walk.others = true;
        byte = walk.in.get();
    }
    while (byte == 0xFF)
        byte = walk.in.get();
    return byte;
}

bool walkJpeg(Walk& walk)
{
    if (walk.in.get() != 0xFF || walk.in.get() != 0xD8)
        return false;
    walk.put("\xFF\xD8");
    int marker = nextMarker(walk);
    while (marker >= 0) {
        const QByteArray code = QByteArray(1, char(0xFF)) + char(marker);
        if (marker == 0xD9) { // the end of the picture; anything after it is left out
            walk.put(code);
            walk.others |= !walk.in.atEnd();
            return true;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            walk.put(code);
            marker = nextMarker(walk);
            continue;
        }
        const int high = walk.in.get();
        const int length = (high << 8) | walk.in.get();
        if (high < 0 || length < 2)
            return true; // cut short
        const QByteArray payload = walk.in.read(length - 2);
        if (payload.size() < length - 2)
            return true;
        const Block block = jpegBlock(marker, payload);
        walk.others |= block == Block::Other;
        if (block == Block::Keep)
            walk.put(code + bigEndian16(length) + payload);
        // The coded pixels of a scan run up to the next marker that is not a restart.
        marker = marker == 0xDA ? walk.in.copyScan(walk.out) : nextMarker(walk);
    }
    return true;
}

bool isOneOf(const QByteArray& type, std::initializer_list<const char*> types)
{
    for (const char* known : types)
        if (type == known)
            return true;
    return false;
}

quint32 number(const QByteArray& bytes, qsizetype at, bool bigEndian)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        const quint32 byte = quint8(bytes.at(at + (bigEndian ? i : 3 - i)));
        value = (value << 8) | byte;
    }
    return value;
}

bool walkPng(Walk& walk)
{
    const QByteArray signature = walk.in.read(8);
    if (signature != QByteArray("\x89PNG\r\n\x1A\n"))
        return false;
    walk.put(signature);
    for (;;) {
        const QByteArray header = walk.in.read(8);
        if (header.size() < 8)
            return true;
        const QByteArray type = header.mid(4);
        const qint64 rest = qint64(number(header, 0, true)) + 4; // the data and its CRC
        const bool keep =
            isOneOf(type, {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "cHRM", "gAMA", "iCCP", "sBIT",
                           "sRGB", "cICP", "pHYs", "bKGD", "acTL", "fcTL", "fdAT"});
        qint64 left = rest;
        bool judged = type == "eXIf";
        if (isOneOf(type, {"tEXt", "zTXt", "iTXt"})) {
            // Where EXIF and XMP are kept in text: known by the keyword that starts it.
            const QByteArray start = walk.in.read(std::min<qint64>(rest, 80));
            left -= start.size();
            const QByteArray keyword = start.left(start.indexOf('\0'));
            judged = isOneOf(
                keyword, {"Raw profile type exif", "Raw profile type APP1", "XML:com.adobe.xmp"});
        }
        walk.others |= !keep && !judged;
        if (keep)
            walk.put(header);
        if (!walk.in.copy(left, keep ? walk.out : nullptr))
            return true;
        if (type == "IEND") {
            walk.others |= !walk.in.atEnd();
            return true;
        }
    }
}

bool walkWebp(Walk& walk)
{
    const QByteArray header = walk.in.read(12);
    if (header.size() < 12 || !header.startsWith("RIFF") || header.mid(8) != "WEBP")
        return false;
    walk.put(header); // its size is set once the copy is complete
    qint64 left = qint64(number(header, 4, false)) - 4;
    while (left >= 8) {
        const QByteArray chunk = walk.in.read(8);
        if (chunk.size() < 8)
            return true;
        const QByteArray type = chunk.left(4);
        const qint64 size = number(chunk, 4, false);
        const qint64 padded = size + (size & 1);
        left -= 8 + padded;
        const bool keep = isOneOf(type, {"VP8 ", "VP8L", "VP8X", "ALPH", "ANIM", "ANMF", "ICCP"});
        const bool judged = isOneOf(type, {"EXIF", "XMP "});
        walk.others |= !keep && !judged;
        if (keep && type == "VP8X") {
            if (padded > 64) // it holds ten bytes
                return false;
            QByteArray flags = walk.in.read(padded);
            if (!flags.isEmpty())
                flags[0] = char(flags.at(0) & ~0x0C); // no EXIF, no XMP
            walk.put(chunk + flags);
            continue;
        }
        if (keep)
            walk.put(chunk);
        if (!walk.in.copy(padded, keep ? walk.out : nullptr))
            return true;
    }
    walk.others |= !walk.in.atEnd();
    return true;
}

bool walk(Walk& walk, Kind kind)
{
    switch (kind) {
    case Kind::Jpeg:
        return walkJpeg(walk);
    case Kind::Png:
        return walkPng(walk);
    case Kind::Webp:
        return walkWebp(walk);
    default:
        return false;
    }
}

void setRiffSize(QIODevice& out)
{
    const quint32 size = quint32(out.size() - 8);
    const char bytes[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
    out.seek(4);
    out.write(bytes, 4);
}
} // namespace

bool walks(Kind kind)
{
    return kind == Kind::Jpeg || kind == Kind::Png || kind == Kind::Webp;
}

bool holdsOthers(const QString& source, Kind kind)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    ByteReader in(file);
    Walk looking{in, nullptr};
    return !walk(looking, kind) || looking.others || in.failed();
}

bool copyPixels(const QString& source, const QString& target, Kind kind)
{
    QFile file(source);
    QSaveFile out(target);
    if (!walks(kind) || !file.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    ByteReader in(file);
    Walk copying{in, &out};
    if (!walk(copying, kind) || in.failed())
        return false;
    if (kind == Kind::Webp)
        setRiffSize(out);
    return out.commit();
}

} // namespace PictureContainer

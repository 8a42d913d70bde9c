#include "jpegrebuild.h"

#include "bytereader.h"
#include "iccprofile.h"

#include <QIODevice>
#include <QMap>

namespace JpegRebuild {
namespace {
constexpr int SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, DQT = 0xDB, DNL = 0xDC, DRI = 0xDD, DHT = 0xC4,
              DAC = 0xCC, APP0 = 0xE0, APP1 = 0xE1, APP2 = 0xE2, APP14 = 0xEE;
constexpr qsizetype SegmentBytes = 65533;              // the payload a length allows
constexpr qsizetype IccChunkBytes = SegmentBytes - 14; // after its name and numbering
const QByteArray ExifName("Exif\0\0", 6);
const QByteArray XmpName("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray IccName("ICC_PROFILE\0", 12);

int byteAt(const QByteArray& bytes, qsizetype at)
{
    return quint8(bytes.at(at));
}

bool isFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != DHT && marker != 0xC8 && marker != DAC;
}

QByteArray segment(int marker, const QByteArray& payload)
{
    const qsizetype length = payload.size() + 2;
    return QByteArray(1, char(0xFF)) + char(marker) + char(length >> 8) + char(length & 0xFF) +
           payload;
}

// The tables a decoder reads from a segment's payload; what follows the last whole one
// is not a table.
QByteArray quantisationTables(const QByteArray& payload)
{
    qsizetype at = 0;
    while (at < payload.size()) {
        const int precision = byteAt(payload, at) >> 4;
        const qsizetype size = 1 + 64 * (precision ? 2 : 1);
        if (precision > 1 || (byteAt(payload, at) & 0x0F) > 3 || at + size > payload.size())
            break;
        at += size;
    }
    return payload.left(at);
}

QByteArray huffmanTables(const QByteArray& payload)
{
    qsizetype at = 0;
    while (at + 17 <= payload.size()) {
        if ((byteAt(payload, at) >> 4) > 1 || (byteAt(payload, at) & 0x0F) > 3)
            break;
        qsizetype symbols = 0;
        for (int length = 1; length <= 16; ++length)
            symbols += byteAt(payload, at + length);
        if (symbols > 256 || at + 17 + symbols > payload.size())
            break;
        at += 17 + symbols;
    }
    return payload.left(at);
}

// A field list of fixed size: cut to it, or nothing when shorter.
QByteArray fields(const QByteArray& payload, qsizetype size)
{
    return payload.size() >= size ? payload.left(size) : QByteArray();
}

QByteArray frameFields(const QByteArray& payload)
{
    return payload.size() < 6 ? QByteArray() : fields(payload, 6 + 3 * byteAt(payload, 5));
}

QByteArray scanFields(const QByteArray& payload)
{
    if (payload.isEmpty() || byteAt(payload, 0) < 1 || byteAt(payload, 0) > 4)
        return {};
    return fields(payload, 1 + 2 * byteAt(payload, 0) + 3);
}

// JFIF's version, density unit and densities, without a thumbnail.
QByteArray jfifFields(const QByteArray& payload)
{
    return payload.startsWith("JFIF\0") && payload.size() >= 14
               ? payload.left(12) + QByteArray(2, '\0')
               : QByteArray();
}

// Adobe's colour transform, the one field decoders read.
QByteArray adobeFields(const QByteArray& payload)
{
    return payload.startsWith("Adobe") && payload.size() >= 12
               ? QByteArray("Adobe\0\x64\0\0\0\0", 11) + payload.at(11)
               : QByteArray();
}

// The colour profile from its numbered chunks; nothing when one is missing or twice.
class IccChunks
{
public:
    void add(const QByteArray& payload)
    {
        if (payload.size() < 14 || m_broken)
            return;
        const int number = byteAt(payload, 12);
        const int count = byteAt(payload, 13);
        m_broken = number == 0 || number > count || (m_count && count != m_count) ||
                   m_chunks.contains(number);
        m_count = count;
        m_chunks.insert(number, payload.mid(14));
    }

    QByteArray segments() const
    {
        if (m_broken || m_chunks.isEmpty() || m_chunks.size() != m_count)
            return {};
        QByteArray profile;
        for (const QByteArray& chunk : m_chunks)
            profile += chunk;
        profile = IccProfile::trimmed(profile);
        const qsizetype count = (profile.size() + IccChunkBytes - 1) / IccChunkBytes;
        if (count > 255)
            return {};
        QByteArray written;
        for (qsizetype i = 0; i < count; ++i)
            written += segment(APP2, IccName + char(i + 1) + char(count) +
                                         profile.mid(i * IccChunkBytes, IccChunkBytes));
        return written;
    }

private:
    QMap<int, QByteArray> m_chunks;
    int m_count = 0;
    bool m_broken = false;
};

class Walk
{
public:
    Walk(QIODevice* out, const KeptDetails& kept, Survey& survey)
        : m_out(out), m_kept(kept), m_survey(survey)
    {
    }

    void put(const QByteArray& bytes)
    {
        if (m_out)
            m_out->write(bytes);
    }

    // A segment read before the first scan goes after the blocks that describe the
    // picture, in its order; later ones go where they are.
    void add(const QByteArray& bytes)
    {
        if (m_headWritten)
            put(bytes);
        else
            m_head.append(bytes);
    }

    // Keeps what draws the picture of one segment read before or between scans.
    void take(int marker, const QByteArray& payload)
    {
        QByteArray kept;
        switch (marker) {
        case APP0:
            if (m_jfif.isEmpty() && !m_headWritten)
                m_jfif = jfifFields(payload);
            return;
        case APP2:
            if (payload.startsWith(IccName) && !m_headWritten)
                m_icc.add(payload);
            return;
        case APP14:
            if (m_adobe.isEmpty() && !m_headWritten)
                m_adobe = adobeFields(payload);
            return;
        case DQT:
            kept = quantisationTables(payload);
            break;
        case DHT:
            kept = huffmanTables(payload);
            break;
        case DAC:
            kept = payload.left(payload.size() & ~1);
            break;
        case DRI:
            kept = fields(payload, 2);
            break;
        case DNL: // where a frame leaves its height to the end of the first scan
            if (m_headWritten)
                kept = fields(payload, 2);
            break;
        default:
            if (isFrame(marker) && !m_survey.frameMarker)
                kept = frame(marker, payload);
            break;
        }
        if (!kept.isEmpty())
            add(segment(marker, kept));
    }

    // The picture's own blocks before the first scan: what describes it, then its tables
    // and frame.
    void writeHead()
    {
        if (m_headWritten)
            return;
        m_headWritten = true;
        put("\xFF\xD8");
        if (!m_jfif.isEmpty())
            put(segment(APP0, m_jfif));
        const QByteArray exif = m_kept.exifBlock();
        if (!exif.isEmpty() && ExifName.size() + exif.size() <= SegmentBytes)
            put(segment(APP1, ExifName + exif));
        if (!m_kept.xmp.isEmpty() && XmpName.size() + m_kept.xmp.size() <= SegmentBytes)
            put(segment(APP1, XmpName + m_kept.xmp));
        put(m_icc.segments());
        if (!m_adobe.isEmpty())
            put(segment(APP14, m_adobe));
        for (const QByteArray& bytes : m_head)
            put(bytes);
        m_head.clear();
    }

private:
    QByteArray frame(int marker, const QByteArray& payload)
    {
        const QByteArray kept = frameFields(payload);
        if (kept.isEmpty())
            return kept;
        m_survey.frameMarker = marker;
        m_survey.height = (byteAt(kept, 1) << 8) | byteAt(kept, 2);
        m_survey.width = (byteAt(kept, 3) << 8) | byteAt(kept, 4);
        for (int i = 0; i < byteAt(kept, 5); ++i) {
            const int sampling = byteAt(kept, 6 + 3 * i + 1);
            m_survey.components.append({std::max(1, sampling >> 4), std::max(1, sampling & 0x0F)});
        }
        return kept;
    }

    QIODevice* m_out;
    const KeptDetails& m_kept;
    Survey& m_survey;
    QByteArray m_jfif;
    QByteArray m_adobe;
    IccChunks m_icc;
    QList<QByteArray> m_head;
    bool m_headWritten = false;
};

// The marker after the current segment: bytes that are no marker and fill bytes before
// it are passed over as decoders pass over them. -1 at the end of the file.
int nextMarker(ByteReader& in)
{
    int byte = in.get();
    while (byte >= 0 && byte != 0xFF)
        byte = in.get();
    while (byte == 0xFF)
        byte = in.get();
    return byte;
}

// The blocks of 8 × 8 of each component, and of the whole picture.
qint64 blocks(const Survey& survey, bool roundedToSampling)
{
    int horizontal = 1, vertical = 1;
    for (const Survey::Component& c : survey.components) {
        horizontal = std::max(horizontal, c.horizontal);
        vertical = std::max(vertical, c.vertical);
    }
    const auto across = [](qint64 size, int sampling, int most) {
        return (size * sampling + 8 * most - 1) / (8 * most);
    };
    const auto rounded = [&](qint64 count, int sampling) {
        return roundedToSampling ? (count + sampling - 1) / sampling * sampling : count;
    };
    qint64 total = 0;
    for (const Survey::Component& c : survey.components)
        total += rounded(across(survey.width, c.horizontal, horizontal), c.horizontal) *
                 rounded(across(survey.height, c.vertical, vertical), c.vertical);
    return total;
}
} // namespace

bool Survey::progressive() const
{
    return frameMarker == 0xC2 || frameMarker == 0xC6 || frameMarker == 0xCA || frameMarker == 0xCE;
}

bool Survey::holdsTooLittle() const
{
    // With Huffman codes of one bit at least, a block of a single scan takes a bit for its
    // first coefficient and one to end it; a progressive picture's first scans take a bit
    // a block. Arithmetic coding has no such floor.
    if (frameMarker != 0xC0 && frameMarker != 0xC1 && frameMarker != 0xC2)
        return false;
    if (width == 0 || height == 0)
        return false;
    return codedBytes * 8 < blocks(*this, false) * (progressive() ? 1 : 2);
}

qint64 Survey::coefficientBytes() const
{
    const bool severalScans =
        progressive() || (firstScanComponents > 0 && firstScanComponents < components.size());
    constexpr qint64 BlockBytes = 64 * 2;
    return severalScans ? blocks(*this, true) * BlockBytes : 0;
}

Walked rebuild(ByteReader& in, QIODevice* out, const KeptDetails& kept, Survey& survey)
{
    if (in.get() != 0xFF || in.get() != SOI)
        return Walked::NotMade;
    Walk walk(out, kept, survey);
    int marker = nextMarker(in);
    while (marker >= 0) {
        if (marker == EOI) {
            walk.writeHead();
            walk.put("\xFF\xD9");
            return Walked::Whole;
        }
        // Markers without a segment outside a scan: restarts, another start.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= SOI)) {
            marker = nextMarker(in);
            continue;
        }
        const int high = in.get();
        const int low = in.get();
        const int length = (high << 8) | low;
        if (low < 0 || length < 2)
            break;
        const QByteArray payload = in.read(length - 2);
        if (payload.size() < length - 2)
            break;
        if (marker != SOS) {
            walk.take(marker, payload);
            marker = nextMarker(in);
            continue;
        }
        const QByteArray scan = scanFields(payload);
        if (scan.isEmpty())
            break;
        if (survey.firstScanComponents == 0)
            survey.firstScanComponents = quint8(scan.at(0));
        walk.writeHead();
        walk.put(segment(SOS, scan));
        marker = in.copyScan(out, survey.codedBytes);
    }
    // Cut short, or broken from here on: as far as it goes.
    walk.writeHead();
    return Walked::CutShort;
}

} // namespace JpegRebuild

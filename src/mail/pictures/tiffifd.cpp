/*
 * Writes TIFF directories. set and sub gather tags and nested directories in maps keyed by tag.
 * encode lays a directory out as its entry table, then its value area, then its encoded
 * sub-directories, each at its own offset in the file. Endian turns numbers to and from bytes in
 * either order.
 */
#include "tiffifd.h"

#include <algorithm>

namespace Endian {

// Reads size bytes with the most significant first: 01 02 gives 0x0102 big-endian and 0x0201
// little-endian.
quint32 read(const char* bytes, int size, bool bigEndian)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes[bigEndian ? i : size - 1 - i]);
    return value;
}

QByteArray write(quint32 value, int size, bool bigEndian)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[bigEndian ? size - 1 - i : i] = char(value >> (8 * i));
    return bytes;
}

} // namespace Endian

int TiffIfd::unitBytes(quint16 type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 5:
    case 9:
    case 10:
    case 11:
        return 4; // a rational is two of them
    case 12:
        return 8;
    default:
        return 0;
    }
}

int TiffIfd::elementBytes(quint16 type)
{
    // Types 5 and 10 are two 4-byte numbers, so 8 bytes per element.
    return unitBytes(type) * (type == 5 || type == 10 ? 2 : 1);
}

QByteArray TiffIfd::bigEndian(quint16 type, const QByteArray& value)
{
    // Each unit is reversed on its own, so a rational's two halves keep their order. A tail
    // shorter than a unit is left as it is, and so is a type of size 0, which is taken as 1.
    const int unit = std::max(1, unitBytes(type));
    QByteArray swapped = value;
    for (qsizetype at = 0; at + unit <= swapped.size(); at += unit)
        std::reverse(swapped.begin() + at, swapped.begin() + at + unit);
    return swapped;
}

void TiffIfd::set(quint16 tag, quint16 type, quint32 count, const QByteArray& value)
{
    m_tags.insert(tag, {type, count, value});
}

void TiffIfd::setLongs(quint16 tag, const QList<quint32>& values, bool bigEndian)
{
    QByteArray bytes;
    for (quint32 value : values)
        bytes += Endian::write(value, 4, bigEndian);
    set(tag, Long, quint32(values.size()), bytes);
}

TiffIfd& TiffIfd::sub(quint16 tag)
{
    // operator[] leaves a null pointer for a new tag, so the directory is made once and later
    // calls reach the same one.
    auto& ifd = m_subs[tag];
    if (!ifd)
        ifd = std::make_shared<TiffIfd>();
    return *ifd;
}

QByteArray TiffIfd::encode(quint32 offset, bool bigEndian, qsizetype* nextField) const
{
    const auto number = [&](quint32 value, int size) {
        return Endian::write(value, size, bigEndian);
    };
    const qsizetype entries = m_tags.size() + m_subs.size();
    // The table holds the count field, 12 bytes per entry and the 4-byte next pointer: at offset 8
    // with 3 entries, the values start at 50.
    const qint64 tableEnd = qint64(offset) + 2 + 12 * entries + 4;
    QByteArray table = number(quint32(entries), 2);
    QByteArray values;
    const auto valueAt = [&] { return tableEnd + values.size(); };
    // Values first, the directories the pointers lead to after them.
    QMap<quint16, QByteArray> entry;
    for (auto it = m_tags.begin(); it != m_tags.end(); ++it) {
        QByteArray field = number(it.key(), 2) + number(it->type, 2) + number(it->count, 4);
        // Values of up to 4 bytes sit in the entry, zero padded. Longer ones go to the value area,
        // with the entry holding their offset, and are padded to an even length.
        if (it->value.size() <= 4) {
            field += it->value + QByteArray(4 - it->value.size(), '\0');
        } else {
            field += number(quint32(valueAt()), 4);
            values += it->value;
            if (values.size() % 2)
                values += '\0';
        }
        entry.insert(it.key(), field);
    }
    for (auto it = m_subs.begin(); it != m_subs.end(); ++it) {
        const qint64 at = valueAt();
        if (at > 0xFFFFFFF0LL)
            return {};
        // Sub-directories come after all tag values, each encoded at its own place. Any that
        // fails, or a total past 32-bit offsets, empties the whole result.
        const QByteArray sub = it.value()->encode(quint32(at), bigEndian);
        if (sub.isEmpty())
            return {};
        entry.insert(it.key(),
                     number(it.key(), 2) + number(Long, 2) + number(1, 4) + number(quint32(at), 4));
        values += sub;
    }
    if (valueAt() > 0xFFFFFFFFLL)
        return {};
    for (const QByteArray& field : entry)
        table += field;
    // nextField is the next pointer's place within the returned bytes; it is written as 0 here,
    // for a caller to patch.
    if (nextField)
        *nextField = table.size();
    return table + number(0, 4) + values;
}

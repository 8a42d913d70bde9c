#pragma once

#include <memory>
#include <QByteArray>
#include <QMap>

// One image file directory of a TIFF structure as it is written: its tags, with their
// values in the byte order of the file, and the directories its pointer tags lead to. A
// TIFF file and an EXIF block are both made of these.
class TiffIfd
{
public:
    enum Type : quint16
    {
        Byte = 1,
        Ascii = 2,
        Short = 3,
        Long = 4,
        Rational = 5,
        Undefined = 7
    };
    static constexpr quint16 ExifPointer = 34665;
    static constexpr quint16 InteroperabilityPointer = 40965;

    // The bytes of one number of type, as its byte order turns it; 0 for types TIFF does
    // not have.
    static int unitBytes(quint16 type);
    // The bytes of one element of type: a rational is two numbers.
    static int elementBytes(quint16 type);
    // value, written in little-endian order, in big-endian order.
    static QByteArray bigEndian(quint16 type, const QByteArray& value);

    // Sets tag to count elements of type held in value.
    void set(quint16 tag, quint16 type, quint32 count, const QByteArray& value);
    void setLongs(quint16 tag, const QList<quint32>& values, bool bigEndian);
    // The directory pointer tag leads to; made when missing.
    TiffIfd& sub(quint16 tag);
    bool contains(quint16 tag) const { return m_tags.contains(tag) || m_subs.contains(tag); }
    bool isEmpty() const { return m_tags.isEmpty() && m_subs.isEmpty(); }

    // The directory as placed at offset of a file, followed by its values and the
    // directories it leads to; nextField is where in it the offset of the next directory
    // goes. Empty when it would reach past the 4 GB that TIFF offsets can address.
    QByteArray encode(quint32 offset, bool bigEndian, qsizetype* nextField = nullptr) const;

private:
    struct Tag
    {
        quint16 type;
        quint32 count;
        QByteArray value;
    };
    QMap<quint16, Tag> m_tags;
    QMap<quint16, std::shared_ptr<TiffIfd>> m_subs;
};

// Numbers in a byte order, for the picture walkers.
namespace Endian {
quint32 read(const char* bytes, int size, bool bigEndian);
QByteArray write(quint32 value, int size, bool bigEndian);
} // namespace Endian

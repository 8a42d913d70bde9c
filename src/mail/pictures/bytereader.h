#pragma once

#include <QByteArray>
#include <QIODevice>

// Reads a file front to back through a buffer of its own, for walking a picture's blocks
// a byte at a time without a call to the device per byte.
class ByteReader
{
public:
    // Reads device from where it stands; with limit ≥ 0, no more than limit bytes of it.
    explicit ByteReader(QIODevice& device, qint64 limit = -1) : m_device(device), m_left(limit) {}

    // The next byte, or -1 at the end.
    int get();
    // Up to size bytes; fewer at the end.
    QByteArray read(qint64 size);
    // Passes size bytes to out (or over them when out is null); false when the file ends
    // before.
    bool copy(qint64 size, QIODevice* out);
    // Passes the coded pixels of a JPEG scan to out, with their stuffed bytes and restart
    // markers, adds their number to coded, and gives the marker that ends them; -1 at the
    // end of the file.
    int copyScan(QIODevice* out, qint64& coded);
    bool atEnd();
    // True when reading the device failed (not merely ended).
    bool failed() const { return m_failed; }

private:
    bool fill();

    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_left; // of the limit; negative: none
    bool m_failed = false;
};

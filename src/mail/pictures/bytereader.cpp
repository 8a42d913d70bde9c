/*
 * Buffers reads from a device in blocks of up to 256 KiB, staying within an optional byte limit.
 * fill refills the buffer only once it is exhausted, and get, read, copy, copyScan and atEnd all
 * go through it, so they share one position and can be mixed freely.
 */
#include "bytereader.h"

#include <cstring>

namespace {
constexpr qint64 BufferBytes = 256 * 1024;
}

bool ByteReader::fill()
{
    if (m_at < m_buffer.size())
        return true;
    if (m_left == 0)
        return false;
    const qint64 want = m_left < 0 ? BufferBytes : std::min(BufferBytes, m_left);
    m_buffer = m_device.read(want);
    m_at = 0;
    if (m_left > 0)
        m_left -= m_buffer.size();
    // An empty read while the device is not at its end marks a failure rather than a plain end.
    if (m_buffer.isEmpty() && !m_device.atEnd())
        m_failed = true;
    return !m_buffer.isEmpty();
}

int ByteReader::get()
{
    if (!fill())
        return -1;
    return quint8(m_buffer.at(m_at++));
}

QByteArray ByteReader::read(qint64 size)
{
    QByteArray bytes;
    while (bytes.size() < size && fill()) {
        const qint64 part = std::min<qint64>(size - bytes.size(), m_buffer.size() - m_at);
        bytes.append(m_buffer.constData() + m_at, part);
        m_at += part;
    }
    return bytes;
}

bool ByteReader::copy(qint64 size, QIODevice* out)
{
    // What is passed over is not read, where the device can seek.
    const qint64 buffered = m_buffer.size() - m_at;
    // Skipping by seek needs a null out and a random-access device; the bytes already buffered are
    // passed over first.
    if (!out && size > buffered && !m_device.isSequential()) {
        size -= buffered;
        m_at = m_buffer.size();
        const qint64 available = m_device.size() - m_device.pos();
        // The skip stops at the device's end and at the limit, so a shorter skip returns false.
        const qint64 over = std::min({size, available, m_left < 0 ? size : m_left});
        if (!m_device.seek(m_device.pos() + over)) {
            m_failed = true;
            return false;
        }
        if (m_left > 0)
            m_left -= over;
        return over == size;
    }
    while (size > 0 && fill()) {
        const qint64 part = std::min<qint64>(size, m_buffer.size() - m_at);
        if (out)
            out->write(m_buffer.constData() + m_at, part);
        m_at += part;
        size -= part;
    }
    return size == 0;
}

int ByteReader::copyScan(QIODevice* out, qint64& coded)
{
    while (fill()) {
        const char* start = m_buffer.constData() + m_at;
        const qint64 left = m_buffer.size() - m_at;
        // Every byte up to the next 0xFF is plain coded data and goes out in one write.
        const void* found = std::memchr(start, 0xFF, size_t(left));
        const qint64 plain = found ? static_cast<const char*>(found) - start : left;
        if (out && plain > 0)
            out->write(start, plain);
        m_at += plain;
        coded += plain;
        if (!found)
            continue;
        ++m_at; // the 0xFF
        int ones = 1;
        int next = get();
        for (; next == 0xFF; next = get())
            ++ones;
        if (next < 0) {
            // Cut short right after it: the coded pixels go as far as the file does.
            if (out)
                out->write(QByteArray(ones, char(0xFF)));
            coded += ones;
            return -1;
        }
        // 0xFF 00 is a stuffed byte and 0xFF D0 to D7 a restart marker, both part of the scan; any
        // other marker ends it and is returned. Extra 0xFF fill bytes before a pair are dropped.
        if (next != 0x00 && (next < 0xD0 || next > 0xD7))
            return next;
        coded += 2;
        if (out) {
            const char pair[2] = {char(0xFF), char(next)};
            out->write(pair, 2);
        }
    }
    return -1;
}

bool ByteReader::atEnd()
{
    // True once the buffer is drained and nothing more can be read within the limit.
    return !fill();
}

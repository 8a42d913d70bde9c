/*
 * Both directions share one byte shift over a text's UTF-8 bytes, keyed by the key's Latin-1 bytes
 * and yielding before each byte; scrambled bytes travel as Latin-1 text, one character per byte.
 */
#include "scramble.h"

#include "eventyield.h"

namespace {
enum class Direction
{
    Up,
    Down
};

QByteArray shift(const QByteArray& bytes, const QByteArray& key, Direction direction)
{
    QByteArray result(bytes.size(), Qt::Uninitialized);
    EventYield yield;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        yield();
        const int code = static_cast<unsigned char>(bytes.at(i));
        const int k = key.isEmpty() ? 0 : static_cast<unsigned char>(key.at(i % key.size()));
        // Example: byte 250 with key byte 10 goes up to 260 and wraps to 5; going down, 5 − 10 =
        // −5 becomes 250 again.
        int value = direction == Direction::Up ? code + k : code - k;
        if (value > 255)
            value -= 255;
        else if (value < 1 && direction == Direction::Down)
            value += 255;
        result[i] = static_cast<char>(value);
    }
    return result;
}
} // namespace

QString ScrambleText(const QString& text, const QString& key)
{
    return QString::fromLatin1(shift(text.toUtf8(), key.toLatin1(), Direction::Up));
}

QString UnscrambleText(const QString& text, const QString& key)
{
    return QString::fromUtf8(shift(text.toLatin1(), key.toLatin1(), Direction::Down));
}

#include "listfiletext.h"

#include <array>

namespace {
// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F; its five unassigned bytes
// there keep their Latin-1 control characters.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QByteArray Utf16LeMark("\xFF\xFE");
const QByteArray Utf16BeMark("\xFE\xFF");

// The length of bytes without an unfinished UTF-8 sequence at its end.
qsizetype completeUtf8Length(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        const qsizetype needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return needed > back ? size - back : size;
    }
    return size;
}
} // namespace

QString DecodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t(byte);
    }
    return text;
}

QStringList ListFileEntries(QByteArrayView bytes)
{
    ListFileReader reader;
    if (reader.feed(bytes) && reader.finish())
        return reader.entries();
    ListFileReader fallback(ListFileReader::Encoding::Windows1252);
    (void)fallback.feed(bytes);
    (void)fallback.finish();
    return fallback.entries();
}

ListFileReader::ListFileReader(Encoding encoding)
    : m_state(encoding == Encoding::Windows1252 ? State::Windows1252 : State::AwaitingMark)
{
}

bool ListFileReader::feed(QByteArrayView bytes)
{
    switch (m_state) {
    case State::AwaitingMark:
        m_held.append(bytes);
        return takeMark(false);
    case State::Utf8Guess:
        m_held.append(bytes);
        return feedUtf8(false);
    case State::Marked:
        // A file that names its encoding is read in it; bad sequences become U+FFFD.
        m_lines.feed(QString(m_decoder.decode(bytes)));
        return true;
    case State::Windows1252:
        m_lines.feed(DecodeWindows1252(bytes));
        return true;
    }
    return true;
}

bool ListFileReader::finish()
{
    bool readable = true;
    if (m_state == State::AwaitingMark)
        readable = takeMark(true);
    if (readable && m_state == State::Utf8Guess)
        readable = feedUtf8(true);
    if (readable)
        m_lines.finish();
    return readable;
}

bool ListFileReader::takeMark(bool atEnd)
{
    // Three bytes tell every mark apart; a shorter file is looked at as it stands.
    if (m_held.size() < Utf8Mark.size() && !atEnd)
        return true;
    qsizetype markSize = 0;
    if (m_held.startsWith(Utf8Mark)) {
        m_decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        markSize = Utf8Mark.size();
    } else if (m_held.startsWith(Utf16LeMark) || m_held.startsWith(Utf16BeMark)) {
        const auto encoding =
            m_held.startsWith(Utf16LeMark) ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE;
        m_decoder = QStringDecoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
        markSize = Utf16LeMark.size();
    } else {
        m_state = State::Utf8Guess;
        return feedUtf8(atEnd);
    }
    // The mark is dropped here, so that a second one right after it stays text.
    m_state = State::Marked;
    const QByteArray rest = m_held.sliced(markSize);
    m_held.clear();
    m_lines.feed(QString(m_decoder.decode(rest)));
    return true;
}

bool ListFileReader::feedUtf8(bool atEnd)
{
    const qsizetype complete = atEnd ? m_held.size() : completeUtf8Length(m_held);
    const QByteArrayView ready(m_held.constData(), complete);
    if (!ready.isValidUtf8())
        return false;
    // QString::fromUtf8 would drop a U+FEFF that happens to open a piece.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    m_lines.feed(QString(utf8.decode(ready)));
    m_held.remove(0, complete);
    return true;
}

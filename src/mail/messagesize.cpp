#include "messagesize.h"

#include <algorithm>
#include <QByteArray>
#include <QList>

namespace MessageSize {
namespace {
constexpr qint64 LineLength = 76;
constexpr qint64 LineEnd = 2;
// The longest subject suffix a split run adds: " (part 999 of 999)".
constexpr qint64 PartSuffixAllowance = 18;

bool isPlainAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\n' || u == '\t' || (u >= 0x20 && u < 0x7f);
    });
}

qint64 lineCount(const QByteArray& text)
{
    return text.count('\n') + 1;
}

// Quoted-printable: bytes outside printable ASCII and '=' take three characters;
// lines are broken softly ("=" CR LF) before 76 characters.
qint64 quotedPrintableSize(const QByteArray& text)
{
    qint64 size = 0;
    for (const QByteArray& line : text.split('\n')) {
        qint64 encoded = 0;
        for (char c : line) {
            const auto u = static_cast<unsigned char>(c);
            encoded += (u >= 0x20 && u < 0x7f && u != '=') ? 1 : 3;
        }
        size += encoded + (encoded / (LineLength - 1)) * 3 + LineEnd;
    }
    return size;
}

// The body as GMime writes it for a 7-bit channel: as it stands when it is ASCII
// with lines of at most 998 bytes; base64 when it holds NUL bytes or 17 % or more of
// its bytes are 8-bit; quoted-printable otherwise.
qint64 bodySize(const QString& body)
{
    QString text = body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray utf8 = text.toUtf8();
    const qint64 eightBit = std::ranges::count_if(utf8, [](char c) { return c & 0x80; });
    if (utf8.contains('\0') || eightBit * 100 >= utf8.size() * 17)
        return base64Size(utf8.size()) + LineEnd;
    const bool shortLines = std::ranges::all_of(
        utf8.split('\n'), [](const QByteArray& line) { return line.size() <= 998; });
    if (eightBit == 0 && shortLines)
        return utf8.size() + lineCount(utf8) * (LineEnd - 1) + LineEnd;
    return quotedPrintableSize(utf8) + LineEnd;
}

// A header value: ASCII folded every line or so; anything else in RFC 2047 words,
// at most three characters for each byte plus each word's frame.
qint64 headerSize(const QString& name, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    const qint64 framing = name.size() + 2 + LineEnd;
    if (isPlainAscii(utf8))
        return framing + utf8.size() + (utf8.size() / 60 + 1) * 3;
    return framing + utf8.size() * 3 + (utf8.size() / 20 + 1) * 15;
}
} // namespace

qint64 base64Size(qint64 size)
{
    const qint64 characters = (size + 2) / 3 * 4;
    const qint64 lines = (characters + LineLength - 1) / LineLength;
    return characters + lines * LineEnd;
}

qint64 overhead(const Texts& texts)
{
    const QString longestSuffix(PartSuffixAllowance, QLatin1Char('x'));
    // The attachment's name appears twice: in name= and in filename*=.
    return HeaderAllowance + headerSize(QStringLiteral("Subject"), texts.subject + longestSuffix) +
           headerSize(QStringLiteral("To"), texts.longestRecipient) + bodySize(texts.body) +
           2 * headerSize(QStringLiteral("name"), texts.attachmentName);
}

qint64 estimate(const Texts& texts, qint64 attachmentBytes)
{
    return overhead(texts) + base64Size(attachmentBytes);
}

qint64 largestAttachment(qint64 limitBytes, qint64 overheadBytes)
{
    const qint64 room = limitBytes - overheadBytes;
    if (room <= 0)
        return 0;
    // 57 bytes make one full line of 76 characters and its CR LF.
    constexpr qint64 BytesPerLine = LineLength / 4 * 3;
    qint64 size = room / (LineLength + LineEnd) * BytesPerLine + BytesPerLine;
    while (size > 0 && base64Size(size) > room)
        --size;
    return size;
}

} // namespace MessageSize

/*
 * Converts between file names as the system's bytes and as text. Bytes that are not UTF-8 travel
 * as lone surrogates, and encode turns them back into the bytes decode was given. fileUrl and
 * check use the same pair, so file: URLs keep every byte of a name in both directions.
 */
#include "systemnames.h"

#include <QDir>

namespace SystemNames {
namespace {
// Added to a byte to form its escape. Every byte below 0x80 is valid on its own, so escapes fall
// in U+DC80..U+DCFF.
constexpr char16_t EscapeBase = 0xDC00;

// Length of the well-formed UTF-8 sequence at bytes[at] (shortest form, no surrogates,
// at most U+10FFFF), or 0 when there is none.
qsizetype sequenceLength(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    // Narrowing the second byte's range rejects overlong forms (after E0 and F0), UTF-16
    // surrogates (after ED) and values above U+10FFFF (after F4).
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // C0, C1, F5..FF and stray continuation bytes start no sequence.
        return 0;
    }
    // The length is checked before any byte past the lead is read, so a sequence cut off by the
    // end of the name counts as invalid.
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}
} // namespace

QString decode(const QByteArray& name)
{
    QString text;
    text.reserve(name.size());
    for (qsizetype at = 0; at < name.size();) {
        if (const qsizetype length = sequenceLength(name, at)) {
            text += QString::fromUtf8(name.constData() + at, length);
            at += length;
        } else {
            // For example, the bytes 0x66 0xFF give "f" followed by U+DCFF.
            text += QChar(char16_t(EscapeBase + static_cast<unsigned char>(name[at++])));
        }
    }
    return text;
}

QByteArray encode(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype validFrom = 0;
    const auto flush = [&](qsizetype upTo) {
        bytes += name.mid(validFrom, upTo - validFrom).toUtf8();
    };
    for (qsizetype at = 0; at < name.size(); ++at) {
        const char16_t unit = name.at(at).unicode();
        // A low surrogate right after a high one is half of a real character, not an escape.
        const bool pairedLow = at > 0 && QChar::isHighSurrogate(name.at(at - 1).unicode());
        if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF && !pairedLow) {
            // The text before the escape goes out as UTF-8, then the escape's own byte, so "f"
            // followed by U+DCFF becomes 0x66 0xFF again.
            flush(at);
            bytes += char(unit - EscapeBase);
            validFrom = at + 1;
        }
    }
    flush(name.size());
    return bytes;
}

QUrl fileUrl(const QString& path)
{
    const QByteArray bytes = encode(path);
    if (QByteArrayView(bytes).isValidUtf8())
        return QUrl::fromLocalFile(path);
    // A name with non-UTF-8 bytes is percent-encoded from its raw bytes with "/" kept, so 0xFF is
    // written as %FF.
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

namespace {
// The local path url names, or why it names none.
struct Checked
{
    std::optional<QString> path;
    QString refusal;
};

Checked check(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return {std::nullopt, QStringLiteral("it is no link to a file")};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {std::nullopt, QStringLiteral("it names a file on another computer, %1").arg(host)};
    // From the encoded form: bytes that are not UTF-8 stay as they were written.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty())
        return {std::nullopt, QStringLiteral("it names no file")};
    if (path.contains('\0'))
        return {std::nullopt, QStringLiteral("its name holds a NUL character (%00), which no "
                                             "file name can hold")};
    // Non-UTF-8 bytes go through decode and keep their escapes.
    if (!QByteArrayView(path).isValidUtf8())
        return {decode(path), {}};
    // The host, which can only be empty or "localhost" here, is dropped so that toLocalFile gives
    // a plain path rather than one naming a host.
    QUrl onThisMachine = url;
    onThisMachine.setHost(QString());
    return {QDir::toNativeSeparators(onThisMachine.toLocalFile()), {}};
}
} // namespace

std::optional<QString> localPath(const QUrl& url)
{
    return check(url).path;
}

QString whyNotLocal(const QUrl& url)
{
    return check(url).refusal;
}

} // namespace SystemNames

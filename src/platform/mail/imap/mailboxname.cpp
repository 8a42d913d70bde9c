/*
 * Converts folder names between Unicode and IMAP's modified UTF-7, and reads attributes and names
 * out of LIST response lines. encode copies printable ASCII as it is and gathers every other run
 * of characters into a shifted part: big-endian UTF-16, base64 with ',' in place of '/', framed by
 * '&' and '-'. decode undoes this. parseList uses takeString to skip the delimiter and read the
 * name, which it returns still encoded.
 */
#include "mailboxname.h"

namespace MailboxName {

QByteArray encode(const QString& name)
{
    QByteArray out;
    QString pending; // a run of characters outside printable ASCII
    // Writes the pending run with each UTF-16 code unit high byte first, e.g. "ü" (U+00FC) gives
    // bytes 00 FC, base64 "APw" without padding, so "&APw-". A character beyond U+FFFF is already
    // two QChars and is written as both halves.
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        QByteArray utf16;
        for (const QChar c : pending) {
            utf16 += char(c.unicode() >> 8);
            utf16 += char(c.unicode() & 0xff);
        }
        QByteArray base64 = utf16.toBase64(QByteArray::OmitTrailingEquals);
        base64.replace('/', ',');
        out += '&' + base64 + '-';
        pending.clear();
    };
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Only 0x20 to 0x7e go out as they are; control characters and everything else join the
        // pending run. A literal '&' becomes "&-" so that decode does not take it for the start of
        // a shifted part.
        if (u >= 0x20 && u <= 0x7e) {
            flush();
            out += u == '&' ? QByteArray("&-") : QByteArray(1, char(u));
        } else {
            pending += c;
        }
    }
    // A name that ends inside a non-ASCII run still needs that run written.
    flush();
    return out;
}

QString decode(const QByteArray& encoded)
{
    QString name;
    qsizetype pos = 0;
    while (pos < encoded.size()) {
        const char c = encoded.at(pos);
        // An '&' with no '-' anywhere after it is kept as a plain byte, like every other byte
        // outside a shifted part.
        const qsizetype end = c == '&' ? encoded.indexOf('-', pos) : -1;
        if (end < 0) {
            name += QLatin1Char(c);
            ++pos;
            continue;
        }
        // "&-" is the escaped '&' itself.
        if (end == pos + 1) {
            name += QLatin1Char('&');
        } else {
            QByteArray base64 = encoded.mid(pos + 1, end - pos - 1);
            base64.replace(',', '/');
            const QByteArray utf16 = QByteArray::fromBase64(base64);
            // Bytes are read in pairs, so a trailing odd byte is dropped.
            for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
                name += QChar(char16_t((uchar(utf16.at(i)) << 8) | uchar(utf16.at(i + 1))));
        }
        pos = end + 1;
    }
    return name;
}

namespace {
// Reads an IMAP string (quoted or atom) at pos; advances pos past it.
QByteArray takeString(const QByteArray& line, qsizetype& pos)
{
    QByteArray value;
    // Quoted form: a backslash makes the next byte literal, and pos ends one past the closing
    // quote. Atom form: the value runs to the next space or the end of the line.
    if (pos < line.size() && line.at(pos) == '"') {
        for (++pos; pos < line.size() && line.at(pos) != '"'; ++pos) {
            if (line.at(pos) == '\\' && pos + 1 < line.size())
                ++pos;
            value += line.at(pos);
        }
        ++pos;
        return value;
    }
    const qsizetype end = line.indexOf(' ', pos);
    value = line.mid(pos, end < 0 ? -1 : end - pos);
    pos = end < 0 ? line.size() : end;
    return value;
}
} // namespace

std::optional<Listed> parseList(const QByteArray& line)
{
    // The check ignores case. Attributes are the words between offset 6 and the first ')',
    // upper-cased, with empty words dropped.
    if (!line.toUpper().startsWith("LIST ("))
        return std::nullopt;
    const qsizetype close = line.indexOf(')');
    if (close < 0)
        return std::nullopt;
    Listed listed;
    for (const QByteArray& attribute : line.mid(6, close - 6).split(' '))
        if (!attribute.isEmpty())
            listed.attributes << attribute.toUpper();
    // close + 2 steps over ')' and the space. The delimiter is read and discarded, ++pos skips the
    // space before the name, and a line that ends there has no name.
    qsizetype pos = close + 2; // the delimiter: a quoted character or NIL
    takeString(line, pos);
    ++pos;
    if (pos > line.size())
        return std::nullopt;
    listed.name = takeString(line, pos);
    return listed;
}

} // namespace MailboxName

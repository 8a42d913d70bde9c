#include "mailboxname.h"

namespace MailboxName {

QByteArray encode(const QString& name)
{
    QByteArray out;
    QString pending; // a run of characters outside printable ASCII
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
        if (u >= 0x20 && u <= 0x7e) {
            flush();
            out += u == '&' ? QByteArray("&-") : QByteArray(1, char(u));
        } else {
            pending += c;
        }
    }
    flush();
    return out;
}

namespace {
// Reads an IMAP string (quoted or atom) at pos; advances pos past it.
QByteArray takeString(const QByteArray& line, qsizetype& pos)
{
    QByteArray value;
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
    if (!line.toUpper().startsWith("LIST ("))
        return std::nullopt;
    const qsizetype close = line.indexOf(')');
    if (close < 0)
        return std::nullopt;
    Listed listed;
    for (const QByteArray& attribute : line.mid(6, close - 6).split(' '))
        if (!attribute.isEmpty())
            listed.attributes << attribute.toUpper();
    qsizetype pos = close + 2; // the delimiter: a quoted character or NIL
    takeString(line, pos);
    ++pos;
    if (pos > line.size())
        return std::nullopt;
    listed.name = takeString(line, pos);
    return listed;
}

} // namespace MailboxName

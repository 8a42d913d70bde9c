/*
 * Splits a typed recipient entry into mailboxes, checks each one, and writes them back as an RFC
 * 5322 list. splitMailboxes cuts at commas or semicolons outside angle brackets once an '@' has
 * been seen. parseMailbox reads each part as a bare address or as a name followed by <address>. A
 * single part that fails marks the whole entry unreadable, and headerText then gives the text as
 * typed.
 */
#include "addresslist.h"

#include <optional>

namespace {
bool isControl(QChar c)
{
    // Line and paragraph separators count as control characters, so they never stay inside a
    // display name.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// The parts of the entry between separators that end a mailbox.
QStringList splitMailboxes(const QString& typed)
{
    QStringList parts;
    QString part;
    bool quoted = false, escaped = false, sawAt = false;
    int angle = 0;
    for (const QChar c : typed) {
        // Quotes and backslash escapes hide separators: in "a@b, c" the comma does not split.
        if (escaped) {
            escaped = false;
        } else if (quoted) {
            escaped = c == QLatin1Char('\\');
            quoted = c != QLatin1Char('"');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('<')) {
            ++angle;
        } else if (c == QLatin1Char('>') && angle > 0) {
            --angle;
        } else if (c == QLatin1Char('@')) {
            sawAt = true;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char(';')) && angle == 0 && sawAt) {
            parts << part;
            part.clear();
            sawAt = false;
            continue;
        }
        part += c;
    }
    parts << part;
    return parts;
}

bool isAddrSpec(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    // The last '@' divides local part and domain, and both must be non-empty, so "@x" and "a@"
    // fail.
    if (at <= 0 || at == address.size() - 1)
        return false;
    static const QString notInLocalPart = QStringLiteral("\"(),:;<>@[\\]");
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (c.isSpace() || isControl(c))
            return false;
        if (i < at && notInLocalPart.contains(c))
            return false;
        // After the '@' only letters, digits, '-' and '.' may follow, so a domain in brackets is
        // refused.
        if (i > at && !(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    }
    return true;
}

QString unquotedName(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        QString plain;
        bool escaped = false;
        // Removes the surrounding quotes and keeps each escaped character without its backslash.
        for (const QChar c : QStringView(name).mid(1, name.size() - 2)) {
            if (!escaped && c == QLatin1Char('\\')) {
                escaped = true;
                continue;
            }
            escaped = false;
            plain += c;
        }
        name = plain;
    }
    for (QChar& c : name) {
        if (isControl(c))
            c = QLatin1Char(' ');
    }
    return name.trimmed();
}

// "Name <address>" or a bare address; nothing for any other text.
std::optional<AddressList::Mailbox> parseMailbox(const QString& text)
{
    const QString part = text.trimmed();
    if (!part.endsWith(QLatin1Char('>'))) {
        if (!isAddrSpec(part))
            return std::nullopt;
        return AddressList::Mailbox{QString(), part};
    }
    // The '<' that opens the address is the last one outside quotes.
    qsizetype open = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        // A backslash inside quotes skips the next character, so an escaped quote does not end the
        // quoted name.
        if (c == QLatin1Char('\\') && quoted)
            ++i;
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('<') && !quoted)
            open = i;
    }
    if (open < 0)
        return std::nullopt;
    const QString address = part.mid(open + 1, part.size() - open - 2).trimmed();
    if (!isAddrSpec(address))
        return std::nullopt;
    return AddressList::Mailbox{unquotedName(part.left(open)), address};
}
} // namespace

QString AddressList::Mailbox::formatted() const
{
    if (name.isEmpty())
        return address;
    QString quoted = name;
    // Backslashes are doubled before quotes are escaped, so the backslashes added for the quotes
    // are not doubled again.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("\"%1\" <%2>").arg(quoted, address);
}

AddressList AddressList::parse(const QString& typed)
{
    AddressList list;
    list.m_typed = typed;
    list.m_readable = true;
    for (const QString& part : splitMailboxes(typed)) {
        if (part.trimmed().isEmpty())
            continue; // "a@x.example;" ends with an empty part
        const auto mailbox = parseMailbox(part);
        if (!mailbox) {
            list.m_readable = false;
            continue;
        }
        list.m_mailboxes << *mailbox;
    }
    // An entry that holds no mailbox at all, such as separators only, is never readable.
    if (list.m_mailboxes.isEmpty())
        list.m_readable = false;
    return list;
}

QString AddressList::headerText() const
{
    if (!m_readable)
        return m_typed;
    QStringList mailboxes;
    for (const Mailbox& mailbox : m_mailboxes)
        mailboxes << mailbox.formatted();
    return mailboxes.join(QStringLiteral(", "));
}

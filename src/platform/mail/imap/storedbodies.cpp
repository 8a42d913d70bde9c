#include "storedbodies.h"

#include "mailboxname.h"

#include <algorithm>
#include <QRegularExpression>

StoredBodies::StoredBodies(QByteArray mailboxName) : m_mailboxName(std::move(mailboxName)) {}

std::optional<QByteArray> StoredBodies::urlFor(const DraftStream::Body& body) const
{
    for (const Stored& stored : m_stored)
        if (stored.body == body)
            return stored.url;
    return std::nullopt;
}

void StoredBodies::remember(const DraftStream::Body& body, const QByteArray& appendReplyText)
{
    static const QRegularExpression appendUid(QStringLiteral("^\\[APPENDUID ([0-9]+) ([0-9]+)\\]"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch named = appendUid.match(QString::fromLatin1(appendReplyText));
    if (!named.hasMatch())
        return;
    // An IMAP URL (RFC 5092) relative to the server: the folder's name in UTF-8 (not as
    // IMAP names it elsewhere) with every byte that the URL's syntax does not allow there
    // escaped, then the message, then the part of it after its header.
    const QByteArray url =
        '/' + MailboxName::decode(m_mailboxName).toUtf8().toPercentEncoding("/&=:@!$'()*+,") +
        ";UIDVALIDITY=" + named.captured(1).toLatin1() + "/;UID=" + named.captured(2).toLatin1() +
        "/;SECTION=TEXT";
    forget(body);
    m_stored.push_back({body, url});
}

void StoredBodies::forget(const DraftStream::Body& body)
{
    std::erase_if(m_stored, [&](const Stored& stored) { return stored.body == body; });
}

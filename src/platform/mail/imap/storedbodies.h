#pragma once

#include "drafts/draftstream.h"

#include <optional>
#include <QByteArray>
#include <vector>

// Where this run has already stored a message with a given body, so that the next
// message with the same body is put together on the server (CATENATE, RFC 4469) from
// its own header and that stored body instead of sending the body once more: an
// archive for thirty people crosses the network once. Holds one entry per body, so it
// grows with the archive's parts, not with the recipients.
class StoredBodies
{
public:
    // mailboxName: the folder the messages go to, as the server lists it.
    explicit StoredBodies(QByteArray mailboxName);

    // The IMAP URL of the body of a stored message whose body is body, if one is known.
    std::optional<QByteArray> urlFor(const DraftStream::Body& body) const;
    // Remembers the message that an APPEND's reply text names ("[APPENDUID 3857529045 8]
    // Append completed."); a reply that names none leaves nothing to remember.
    void remember(const DraftStream::Body& body, const QByteArray& appendReplyText);
    void forget(const DraftStream::Body& body);

private:
    struct Stored
    {
        DraftStream::Body body;
        QByteArray url;
    };
    QByteArray m_mailboxName;
    std::vector<Stored> m_stored;
};

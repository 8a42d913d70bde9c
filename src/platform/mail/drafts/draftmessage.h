#pragma once

#include <QByteArrayList>

class MailItem;

// Whether the message carries X-Unsent: 1, which mail programs need to open a file as
// a draft and a server's Drafts folder does not.
enum class UnsentMarker
{
    Marked,
    Unmarked
};

// Writes the item as one RFC 5322 message, marked unsent (X-Unsent: 1) unless told
// otherwise, with CRLF line ends, a UTF-8 plain-text body and every attachment in
// base64, to the open file descriptor fd. The descriptor stays open. Throws Failure
// when writing fails.
void WriteDraftMessage(const MailItem& item, int fd, UnsentMarker marker = UnsentMarker::Marked);

// The message WriteDraftMessage writes, without the attachments' base64 lines: the text
// before the first attachment's lines, between each two, and after the last. Joined
// with each attachment's base64 form (EncodedAttachments) between them, the pieces give
// the same bytes. The parts are divided by boundary, or by one of GMime's choosing when
// it is empty. A messageId (without the angle brackets) is given as its Message-ID.
// Throws Failure.
QByteArrayList DraftMessageAroundAttachments(const MailItem& item,
                                             UnsentMarker marker = UnsentMarker::Marked,
                                             const QByteArray& boundary = {},
                                             const QByteArray& messageId = {});

// A fresh random boundary of the form GMime gives the messages it writes, for messages
// that are to share one.
QByteArray NewDraftBoundary();

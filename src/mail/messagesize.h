#pragma once

#include <QString>

// How large one composed message is once the mail program sends it: the attachment in
// base64 lines of 76 characters, the subject, body and address in their encoded form,
// the MIME structure, and room for the headers that the sending program and the
// servers on the way add (sender, message id, received and signature lines).
namespace MessageSize {

// Headers and MIME structure beyond the encoded texts.
constexpr qint64 HeaderAllowance = 8192;

struct Texts
{
    QString subject; // as typed; room for a " (part k of n)" is added
    QString body;
    QString longestRecipient;
    QString attachmentName;
};

// The bytes that size bytes of data take in base64, 76 characters and CR LF a line.
qint64 base64Size(qint64 size);

// Everything in the message except the attachment's base64 lines.
qint64 overhead(const Texts& texts);

// The whole message with an attachment of attachmentBytes.
qint64 estimate(const Texts& texts, qint64 attachmentBytes);

// The largest attachment whose message stays within limitBytes, given the message's
// overhead; 0 when even the overhead reaches the limit.
qint64 largestAttachment(qint64 limitBytes, qint64 overheadBytes);

} // namespace MessageSize

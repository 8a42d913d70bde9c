#pragma once

class MailItem;

// Writes the item as one RFC 5322 message, marked unsent (X-Unsent: 1), with CRLF
// line ends, a UTF-8 plain-text body and every attachment in base64, to the open
// file descriptor fd. The descriptor stays open. Throws Failure when writing fails.
void WriteDraftMessage(const MailItem& item, int fd);

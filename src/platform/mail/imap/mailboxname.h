#pragma once

#include <optional>
#include <QByteArrayList>
#include <QString>

// Folder names as IMAP writes them.
namespace MailboxName {

// A name in IMAP's modified UTF-7 (RFC 3501 5.1.3): "Entwürfe" is "Entw&APw-rfe".
QByteArray encode(const QString& name);
// The name that encoded stands for.
QString decode(const QByteArray& encoded);

struct Listed
{
    QByteArrayList attributes; // upper case: "\\DRAFTS", "\\NOSELECT"
    QByteArray name;           // as the server writes it (modified UTF-7)
};
// One "LIST (…) "/" name" response line without its "* "; nothing for other lines.
std::optional<Listed> parseList(const QByteArray& line);

} // namespace MailboxName

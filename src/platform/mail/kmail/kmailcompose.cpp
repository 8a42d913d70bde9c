/*
 * Builds KMail's composer arguments from a mail item: subject, then the body or a body file, then
 * attachments as file URLs, and after "--" the recipients.
 */
#include "kmailcompose.h"

#include "addresslist.h"

namespace {
// Escapes backslashes before quotes so the quote escapes are not doubled: a "b\c becomes "a
// \"b\\c\"".
QString quotedString(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

QStringList KMailComposeArguments(const MailItem& item, const QStringList& attachmentPaths,
                                  const QString& bodyFile)
{
    QStringList arguments = {QStringLiteral("--composer"),
                             QStringLiteral("--subject=") + item.Subject(),
                             bodyFile.isEmpty() ? QStringLiteral("--body=") + item.Body()
                                                : QStringLiteral("--msg=") + bodyFile};
    for (const QString& path : attachmentPaths)
        arguments << QStringLiteral("--attach=") + fileUrl(path);
    arguments << QStringLiteral("--");
    const AddressList to = AddressList::parse(item.To());
    // A blank To leaves "--" as the last argument.
    if (item.To().trimmed().isEmpty())
        return arguments;
    // Text that does not parse as addresses is passed whole as one quoted argument.
    if (!to.isReadable()) {
        arguments << quotedString(item.To());
        return arguments;
    }
    // Each parsed mailbox becomes its own argument.
    for (const AddressList::Mailbox& mailbox : to.mailboxes())
        arguments << mailbox.formatted();
    return arguments;
}

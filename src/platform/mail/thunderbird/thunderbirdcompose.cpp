/*
 * Builds Thunderbird's two compose arguments from a mail item. The recipients are parsed and
 * rewritten as header text, and each field value is percent-encoded. The fields are joined by
 * commas after -compose, and the attachment file URLs are joined by commas first, then encoded as
 * one value.
 */
#include "thunderbirdcompose.h"

#include "addresslist.h"

QStringList ThunderbirdComposeArguments(const MailItem& item, const QStringList& attachmentPaths,
                                        const QString& bodyFile)
{
    QStringList urls;
    for (const QString& path : attachmentPaths)
        urls << fileUrl(path);
    QStringList fields = {
        QStringLiteral("to=") + percentEncoded(AddressList::parse(item.To()).headerText()),
        QStringLiteral("subject=") + percentEncoded(item.Subject()),
        bodyFile.isEmpty() ? QStringLiteral("body=") + percentEncoded(item.Body())
                           : QStringLiteral("message=") + percentEncoded(bodyFile),
        QStringLiteral("format=text"),
    };
    if (!urls.isEmpty())
        fields << QStringLiteral("attachment=") + percentEncoded(urls.join(QLatin1Char(',')));
    return {QStringLiteral("-compose"), fields.join(QLatin1Char(','))};
}

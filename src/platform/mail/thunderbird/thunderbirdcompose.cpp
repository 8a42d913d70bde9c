#include "thunderbirdcompose.h"

QStringList ThunderbirdComposeArguments(const MailItem& item, const QStringList& attachmentPaths)
{
    QStringList urls;
    for (const QString& path : attachmentPaths)
        urls << fileUrl(path);
    QStringList fields = {
        QStringLiteral("to=") + percentEncoded(item.To()),
        QStringLiteral("subject=") + percentEncoded(item.Subject()),
        QStringLiteral("body=") + percentEncoded(item.Body()),
        QStringLiteral("format=text"),
    };
    if (!urls.isEmpty())
        fields << QStringLiteral("attachment=") + percentEncoded(urls.join(QLatin1Char(',')));
    return {QStringLiteral("-compose"), fields.join(QLatin1Char(','))};
}

#include "kmailcompose.h"

QStringList KMailComposeArguments(const MailItem& item, const QStringList& attachmentPaths)
{
    QStringList arguments = {QStringLiteral("--composer"),
                             QStringLiteral("--subject=") + item.Subject(),
                             QStringLiteral("--body=") + item.Body()};
    for (const QString& path : attachmentPaths)
        arguments << QStringLiteral("--attach=") + fileUrl(path);
    arguments << QStringLiteral("--") << item.To();
    return arguments;
}

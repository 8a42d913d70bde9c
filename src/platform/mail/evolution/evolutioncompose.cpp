#include "evolutioncompose.h"

QStringList EvolutionComposeArguments(const MailItem& item, const QStringList& attachmentPaths)
{
    QString mailto = QStringLiteral("mailto:") + percentEncoded(item.To()) +
                     QStringLiteral("?subject=") + percentEncoded(item.Subject()) +
                     QStringLiteral("&body=") + percentEncoded(item.Body());
    for (const QString& path : attachmentPaths)
        mailto += QStringLiteral("&attach=") + percentEncoded(fileUrl(path));
    return {QStringLiteral("--component=mail"), mailto};
}

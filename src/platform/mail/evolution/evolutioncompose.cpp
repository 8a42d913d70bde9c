/*
 * Builds Evolution's command line: --component=mail and one mailto URL carrying the recipients,
 * subject, body and one attach parameter per attachment path.
 */
#include "evolutioncompose.h"

#include "addresslist.h"

QStringList EvolutionComposeArguments(const MailItem& item, const QStringList& attachmentPaths,
                                      const QString& /*bodyFile*/)
{
    // The recipients are parsed and written back as header text before they are encoded.
    QString mailto = QStringLiteral("mailto:") +
                     percentEncoded(AddressList::parse(item.To()).headerText()) +
                     QStringLiteral("?subject=") + percentEncoded(item.Subject()) +
                     QStringLiteral("&body=") + percentEncoded(item.Body());
    for (const QString& path : attachmentPaths)
        mailto += QStringLiteral("&attach=") + percentEncoded(fileUrl(path));
    return {QStringLiteral("--component=mail"), mailto};
}

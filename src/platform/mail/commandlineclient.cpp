#include "commandlineclient.h"

#include "failure.h"
#include "outgoingfolder.h"

#include <QProcess>
#include <QStandardPaths>

CommandLineApplication::CommandLineApplication(const CommandLineClient& client)
    : m_client(client), m_program(find(client))
{
    if (m_program.isEmpty())
        throw Failure(QStringLiteral("%1 is not installed").arg(client.executable));
}

QString CommandLineApplication::find(const CommandLineClient& client)
{
    return QStandardPaths::findExecutable(client.executable);
}

std::unique_ptr<MailItem> CommandLineApplication::CreateItem(int itemType)
{
    requireMailItem(itemType);
    return std::make_unique<CommandLineItem>(m_client, m_program);
}

void CommandLineItem::Display()
{
    QStringList staged;
    for (const Attachment& attachment : Attachments().files())
        staged << OutgoingFolder::stage(attachment.copyPath, attachment.displayName);
    const QStringList arguments = m_client.arguments(*this, staged);
    for (const QString& copy : staged)
        OutgoingFolder::handOver(copy);
    if (!QProcess::startDetached(m_program, arguments)) {
        for (const QString& copy : staged)
            OutgoingFolder::takeBack(copy);
        throw Failure(QStringLiteral("%1 could not be started").arg(m_program));
    }
}

QString percentEncoded(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString fileUrl(const QString& path)
{
    // Commas, quotes and '=' are encoded too: some programs split their lists there.
    return QStringLiteral("file://") + QString::fromLatin1(path.toUtf8().toPercentEncoding("/"));
}

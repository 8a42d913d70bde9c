/*
 * Starts a mail program's compose command line for each message. The application finds the
 * executable's path once and refuses to be built when it is missing. Every item it creates reuses
 * that path, the client and the shared HandOver. Display stages copies of the attachments and
 * builds the arguments, then hands the copies over before it runs the program, and takes them back
 * if the program never starts.
 */
#include "commandlineclient.h"

#include "bodyfile.h"
#include "commandlinelimits.h"
#include "failure.h"
#include "handover.h"
#include "outgoingfolder.h"

#include <QStandardPaths>

CommandLineApplication::CommandLineApplication(const CommandLineClient& client, HandOver& handOver)
    : m_client(client), m_program(find(client)), m_handOver(handOver)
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
    return std::make_unique<CommandLineItem>(m_client, m_program, m_handOver);
}

void CommandLineItem::Display()
{
    QStringList staged;
    for (const Attachment& attachment : Attachments().files())
        staged << OutgoingFolder::stage(attachment.copyPath, attachment.displayName);
    QStringList arguments = m_client.arguments(*this, staged, QString());
    // Clients that cannot read a body file keep the inline arguments even when these do not fit.
    if (m_client.readsBodyFile && !CommandLineLimits::fits(m_program, arguments))
        arguments = m_client.arguments(*this, staged, BodyFile::write(Body()));
    for (const QString& copy : staged)
        OutgoingFolder::handOver(copy);
    try {
        m_handOver.run(m_client.name, m_program, arguments, m_client.busName);
    } catch (const HandOver::NotStarted&) {
        // Only NotStarted takes the copies back; any other exception leaves them handed over.
        for (const QString& copy : staged)
            OutgoingFolder::takeBack(copy);
        throw;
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

#include "commandlineclient.h"

#include "bodyfile.h"
#include "commandlinelimits.h"
#include "failure.h"
#include "outgoingfolder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// Starts the program detached; a start that fails says the system's reason.
void startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached())
        return;
    // Qt names the failed call first ("execv: Argument list too long").
    static const QRegularExpression call(QStringLiteral("^\\w+: "));
    const QString reason = process.errorString().remove(call);
    throw Failure(QStringLiteral("%1 could not be started: %2").arg(program, reason));
}
} // namespace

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
    QStringList arguments = m_client.arguments(*this, staged, QString());
    if (m_client.readsBodyFile && !CommandLineLimits::fits(m_program, arguments))
        arguments = m_client.arguments(*this, staged, BodyFile::write(Body()));
    for (const QString& copy : staged)
        OutgoingFolder::handOver(copy);
    try {
        startDetached(m_program, arguments);
    } catch (const Failure&) {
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

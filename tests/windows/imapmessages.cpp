/*
 * Composes mail through an ImapAccount's application objects and records what each stored message
 * should hold, so that a later comparison can check it. composeOne makes the calls in a fixed
 * order: application, item, subject, to, body, attachment, display. It turns a thrown Failure into
 * its description. ExpectedMessages gathers one JSON object per draft, and write appends them to
 * whatever array the file already holds. makeArchive builds the attached zip from a file of
 * pseudo-random bytes kept beside it, and add later finds and hashes that file by name.
 */
#include "imapmessages.h"

#include "failure.h"
#include "imap/imapbackend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>

namespace {
// The one file inside each archive; add looks for it beside the archive, so makeArchive and add
// must use the same name.
const QString ContentName = QStringLiteral("photos.raw");

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, so its hash is the hash of empty input
    // rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

QString composeOne(ImapAccount& account, const MessageDraft& draft)
{
    try {
        std::unique_ptr<MailApplication> application = account.createApplication();
        std::unique_ptr<MailItem> item = application->CreateItem(MailApplication::MailItemType);
        item->setSubject(draft.subject);
        item->setTo(draft.to);
        item->setBody(draft.body);
        item->Attachments().Add(draft.archive, MailAttachments::ByValue);
        item->Display();
        return QString();
    } catch (const Failure& failure) {
        // An empty description is replaced, because an empty result means the message was stored.
        return failure.description().isEmpty() ? QStringLiteral("(a failure without words)")
                                               : failure.description();
    }
}

void ExpectedMessages::add(const MessageDraft& draft)
{
    const QByteArray archive = readAll(draft.archive);
    // The archive's folder must still hold the file makeArchive zipped, or its hash is that of
    // empty bytes.
    const QByteArray content = readAll(QFileInfo(draft.archive).dir().filePath(ContentName));
    m_messages.append(QJsonObject{
        {QStringLiteral("to"), draft.to},
        {QStringLiteral("subject"), draft.subject},
        // Lines end in LF as the reader gives them back.
        {QStringLiteral("body"),
         QString(draft.body).replace(QLatin1String("\r\n"), QLatin1String("\n"))},
        {QStringLiteral("filename"), QFileInfo(draft.archive).fileName()},
        {QStringLiteral("size"), archive.size()},
        {QStringLiteral("sha256"), sha256(archive)},
        {QStringLiteral("files"), QJsonObject{{ContentName, sha256(content)}}},
    });
}

bool ExpectedMessages::write(const QString& path) const
{
    // A missing or unparsable file gives an empty array, so the first run starts the list and
    // later runs append to it.
    QJsonArray messages = QJsonDocument::fromJson(readAll(path)).array();
    for (const QJsonValue& message : m_messages)
        messages.append(message);
    QFile file(path);
    const QByteArray json = QJsonDocument(messages).toJson();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(json) == json.size();
}

QString makeArchive(const QString& folder, qint64 size)
{
    const QString archive = QDir(folder).filePath(QStringLiteral("Files.zip"));
    // An existing archive is reused as it is, whatever size is asked for now.
    if (QFile::exists(archive))
        return archive;
    QDir().mkpath(folder);
    QByteArray content(size, Qt::Uninitialized);
    // The size is the seed, so the same size gives the same bytes; fillRange writes whole 32-bit
    // words, e.g. size 1000 gives 250 words.
    QRandomGenerator generator{quint32(size)};
    generator.fillRange(reinterpret_cast<quint32*>(content.data()), size / 4);
    QFile file(QDir(folder).filePath(ContentName));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != size)
        return QString();
    file.close();
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(qEnvironmentVariable("PARCELWICK_APP_DIR") + QStringLiteral("/zip.exe"),
              {archive, ContentName});
    // A run longer than two minutes or a nonzero exit gives "", as any other failure does.
    if (!zip.waitForFinished(120000) || zip.exitCode() != 0)
        return QString();
    return archive;
}

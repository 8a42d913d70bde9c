/*
 * Drives the default Windows mail program through Simple MAPI. The application checks at
 * construction that MAPISendMailW can be loaded, and its items collect the subject, body,
 * recipients and attachments. Display turns the collected item into a MapiMessageText and hands it
 * to SimpleMapi::showMessage in one call.
 */
#include "mapibackend.h"

#include "addresslist.h"
#include "failure.h"

#include <QDir>
#include <QFileInfo>

MapiApplication::MapiApplication(const QString& programName)
{
    try {
        SimpleMapi::requireSendMail();
    } catch (const Failure& failure) {
        // The rethrown failure keeps the original number and puts the program's name in front of
        // the reason.
        throw Failure(
            QStringLiteral("%1 cannot be driven: %2").arg(programName, failure.description()),
            failure.number());
    }
}

std::unique_ptr<MailItem> MapiApplication::CreateItem(int itemType)
{
    requireMailItem(itemType);
    return std::make_unique<MapiItem>();
}

void MapiAttachments::Add(const QString& source, int type)
{
    // Only ByValue attachments are taken; any other type fails with number 5.
    if (type != ByValue)
        throw Failure(QStringLiteral("Invalid procedure call or argument"), 5);
    const QFileInfo info(source);
    if (!info.isFile())
        throw Failure(QStringLiteral("Cannot attach %1: file not found")
                          .arg(QDir::toNativeSeparators(source)),
                      Failure::FileNotFound);
    // The absolute native path is what the mail program opens; the bare file name is what the
    // message shows.
    m_named.push_back({QDir::toNativeSeparators(info.absoluteFilePath()), info.fileName()});
}

MapiMessageText MapiItem::message() const
{
    MapiMessageText text;
    text.subject = Subject();
    text.body = Body();
    // Each mailbox of the entry by its address; an entry that is not a list of
    // mailboxes goes as typed, for the mail program to resolve with the user.
    const AddressList to = AddressList::parse(To());
    // A readable list gives one recipient per mailbox, named by its address when it has no name;
    // an unreadable entry that is not blank goes as a single name with no address, and a blank To
    // gives none.
    if (to.isReadable()) {
        for (const AddressList::Mailbox& mailbox : to.mailboxes())
            text.recipients.push_back(
                {mailbox.name.isEmpty() ? mailbox.address : mailbox.name, mailbox.address});
    } else if (!To().trimmed().isEmpty()) {
        text.recipients.push_back({To().trimmed(), QString()});
    }
    text.files = m_attachments.named();
    return text;
}

void MapiItem::Display()
{
    SimpleMapi::showMessage(message());
}

/*
 * Passes each MailItem operation straight to Outlook's automation object. The application creates
 * items by name, and each OutlookItem owns its DispatchObject. Its attachments hold a reference to
 * that member, so they are valid only while the item lives.
 */
#include "outlookbackend.h"

#include <QDir>

OutlookApplication::OutlookApplication() : m_application(DispatchObject::create(ProgId)) {}

std::unique_ptr<MailItem> OutlookApplication::CreateItem(int itemType)
{
    requireMailItem(itemType);
    return std::make_unique<OutlookItem>(
        m_application.object(QStringLiteral("CreateItem"), {itemType}));
}

void OutlookAttachments::Add(const QString& source, int type)
{
    // The collection is asked for anew each time and released at once, like the
    // classic Item.Attachments.Add.
    m_item.object(QStringLiteral("Attachments"))
        .call(QStringLiteral("Add"), {QDir::toNativeSeparators(source), type});
}

void OutlookItem::setSubject(const QString& subject)
{
    // Outlook is set first, so a Failure thrown here leaves the base copy with its old subject;
    // setTo and setBody keep the same order.
    m_item.setProperty(QStringLiteral("Subject"), subject);
    MailItem::setSubject(subject);
}

void OutlookItem::setTo(const QString& to)
{
    m_item.setProperty(QStringLiteral("To"), to);
    MailItem::setTo(to);
}

void OutlookItem::setBody(const QString& body)
{
    m_item.setProperty(QStringLiteral("Body"), body);
    MailItem::setBody(body);
}

void OutlookItem::Display()
{
    m_item.call(QStringLiteral("Display"));
}

#pragma once

#include "dispatchobject.h"
#include "mailitem.h"

// Microsoft Outlook driven through its automation object "Outlook.Application": the
// seven calls, each passed on as it is made. Outlook keeps its own copy of an
// attachment once Add has returned.
class OutlookApplication : public MailApplication
{
public:
    static inline const QString ProgId = QStringLiteral("Outlook.Application");

    // Creates the automation object. Throws Failure with Outlook's reason.
    OutlookApplication();
    std::unique_ptr<MailItem> CreateItem(int itemType) override;

private:
    DispatchObject m_application;
};

class OutlookAttachments : public MailAttachments
{
public:
    explicit OutlookAttachments(DispatchObject& item) : m_item(item) {}
    void Add(const QString& source, int type) override;

private:
    DispatchObject& m_item;
};

class OutlookItem : public MailItem
{
public:
    explicit OutlookItem(DispatchObject item) : m_item(std::move(item)) {}
    void setSubject(const QString& subject) override;
    void setTo(const QString& to) override;
    void setBody(const QString& body) override;
    MailAttachments& Attachments() override { return m_attachments; }
    void Display() override;

private:
    DispatchObject m_item;
    OutlookAttachments m_attachments{m_item};
};

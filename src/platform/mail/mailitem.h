#pragma once

#include <memory>
#include <QString>
#include <vector>

class QFile;

// One attached file: the component's own copy (HeldCopy), kept for as long as the item
// lives.
struct Attachment
{
    QString displayName; // the name the message shows, the source's file name
    QString copyPath;    // where the copy can be read by name
    std::shared_ptr<QFile> held;
};

// The attachments of one mail item. Add takes the component's copy at once, so the
// caller may delete its source as soon as Add has returned.
class MailAttachments
{
public:
    // Attach by value: the component keeps its own copy of the file.
    static constexpr int ByValue = 1;

    virtual ~MailAttachments() = default;
    // Throws Failure when the type is not ByValue or the file cannot be opened.
    virtual void Add(const QString& source, int type);
    const std::vector<Attachment>& files() const { return m_files; }

private:
    std::vector<Attachment> m_files;
};

// A new, unsent message. Display hands it to the mail program for the user, who
// reviews and sends it there; the item itself never sends anything.
class MailItem
{
public:
    virtual ~MailItem() = default;

    QString Subject() const { return m_subject; }
    virtual void setSubject(const QString& subject) { m_subject = subject; }
    QString To() const { return m_to; }
    virtual void setTo(const QString& to) { m_to = to; }
    QString Body() const { return m_body; }
    virtual void setBody(const QString& body) { m_body = body; }
    virtual MailAttachments& Attachments() { return m_attachments; }
    const MailAttachments& Attachments() const { return m_attachments; }

    // Shows the message without waiting for the user. Throws Failure.
    virtual void Display() = 0;
    // After Display: why the message was kept where the user finds it (savedAs()) but
    // no program showed it; "" when it was shown.
    const QString& notShownReason() const { return m_notShown; }
    const QString& savedAs() const { return m_savedAs; }

protected:
    void keptButNotShown(const QString& path, const QString& reason)
    {
        m_savedAs = path;
        m_notShown = reason;
    }

private:
    QString m_notShown;
    QString m_savedAs;
    QString m_subject;
    QString m_to;
    QString m_body;
    MailAttachments m_attachments;
};

// The mail program's application object.
class MailApplication
{
public:
    static constexpr int MailItemType = 0;

    virtual ~MailApplication() = default;
    // Throws Failure for an item type other than MailItemType.
    virtual std::unique_ptr<MailItem> CreateItem(int itemType) = 0;

protected:
    static void requireMailItem(int itemType);
};

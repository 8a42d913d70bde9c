#pragma once

#include "mailitem.h"
#include "simplemapi.h"

// Windows mail programs through Simple MAPI. The item gathers the calls and hands the
// whole message to the mail program at Display, in one MAPISendMailW call, which for
// most programs returns only when the user has sent or closed the message.
class MapiApplication : public MailApplication
{
public:
    // Throws Failure when Simple MAPI cannot be used; programName names the default
    // mail program in that message.
    explicit MapiApplication(const QString& programName);
    std::unique_ptr<MailItem> CreateItem(int itemType) override;
};

// The attachments named by path: the mail program reads the file during the call (or
// takes its own copy then), so the file must stay until Display has returned.
class MapiAttachments : public MailAttachments
{
public:
    void Add(const QString& source, int type) override;
    const std::vector<MapiMessageText::File>& named() const { return m_named; }

private:
    std::vector<MapiMessageText::File> m_named;
};

class MapiItem : public MailItem
{
public:
    MailAttachments& Attachments() override { return m_attachments; }
    void Display() override;

    // The message as the mail program receives it.
    MapiMessageText message() const;

private:
    MapiAttachments m_attachments;
};

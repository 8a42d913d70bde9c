#pragma once

#include "mailitem.h"

class Desktop;

// Messages as unsent .eml files in a drafts folder, each opened on the desktop
// (Thunderbird, and Outlook on Windows, open such a file as an editable draft).
class DraftsApplication : public MailApplication
{
public:
    // Throws Failure when the folder cannot be created or written to.
    DraftsApplication(const QString& folder, Desktop& desktop);
    std::unique_ptr<MailItem> CreateItem(int itemType) override;

private:
    QString m_folder;
    Desktop& m_desktop;
};

class DraftsItem : public MailItem
{
public:
    DraftsItem(const QString& folder, Desktop& desktop) : m_folder(folder), m_desktop(desktop) {}
    // Writes the message file (DraftFile), then asks the desktop to open it.
    void Display() override;

private:
    QString m_folder;
    Desktop& m_desktop;
};

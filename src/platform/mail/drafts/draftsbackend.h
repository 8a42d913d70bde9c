#pragma once

#include "mailitem.h"

class DraftOpener;

// Messages as unsent .eml files in a drafts folder, each opened with the program the
// system sets for them (Thunderbird, and Outlook on Windows, open such a file as an
// editable draft).
class DraftsApplication : public MailApplication
{
public:
    // Throws Failure when the folder cannot be created or written to.
    DraftsApplication(const QString& folder, DraftOpener& opener);
    std::unique_ptr<MailItem> CreateItem(int itemType) override;

private:
    QString m_folder;
    DraftOpener& m_opener;
};

class DraftsItem : public MailItem
{
public:
    DraftsItem(const QString& folder, DraftOpener& opener) : m_folder(folder), m_opener(opener) {}
    // Writes the message file (DraftFile), then has it opened (DraftOpener). A saved message that
    // no program opened is not a failure: it is kept, and notShownReason() says why it was not
    // opened.
    void Display() override;

private:
    QString m_folder;
    DraftOpener& m_opener;
};

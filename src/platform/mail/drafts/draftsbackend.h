#pragma once

#include "mailitem.h"

class Desktop;
class HandOver;

// Messages as unsent .eml files in a drafts folder, each opened on the desktop
// (Thunderbird, and Outlook on Windows, open such a file as an editable draft).
class DraftsApplication : public MailApplication
{
public:
    // Throws Failure when the folder cannot be created or written to. openerBusName is
    // the start of the session-bus name of the program that opens .eml files, "" when
    // it has none we know.
    DraftsApplication(const QString& folder, Desktop& desktop, HandOver& handOver,
                      const QString& openerBusName);
    std::unique_ptr<MailItem> CreateItem(int itemType) override;

private:
    QString m_folder;
    Desktop& m_desktop;
    HandOver& m_handOver;
    QString m_openerBusName;
};

class DraftsItem : public MailItem
{
public:
    DraftsItem(const QString& folder, Desktop& desktop, HandOver& handOver,
               const QString& openerBusName)
        : m_folder(folder), m_desktop(desktop), m_handOver(handOver), m_openerBusName(openerBusName)
    {
    }
    // Writes the message file (DraftFile), then has the desktop open it and waits until
    // the opener has ended. A saved message that no program opened is not a failure: it
    // is kept, and notShownReason() says why it was not opened.
    void Display() override;

private:
    QString m_folder;
    Desktop& m_desktop;
    HandOver& m_handOver;
    QString m_openerBusName;
};

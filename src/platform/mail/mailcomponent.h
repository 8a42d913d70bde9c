#pragma once

#include "mailitem.h"

#include <memory>

// The mail-program component as the program sees it. Creating its application
// object is the availability test: it fails when no mail program can be driven.
class MailComponent
{
public:
    virtual ~MailComponent() = default;
    // Throws Failure when no mail program can be driven.
    virtual std::unique_ptr<MailApplication> createApplication() = 0;
    // Where the messages open, in words for the user ("Thunderbird").
    virtual QString programName() { return QStringLiteral("the mail program"); }
};

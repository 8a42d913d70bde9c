#pragma once

#include "mailitem.h"

#include <memory>
#include <optional>
#include <QStringList>

// The mail-program component as the program sees it. Creating its application
// object is the availability test: it fails when no mail program can be driven.
class MailComponent
{
public:
    virtual ~MailComponent() = default;
    // Throws Failure when no mail program can be driven; its description says why,
    // in words for the user.
    virtual std::unique_ptr<MailApplication> createApplication() = 0;

    // Why messages with this subject and body, one for each recipient entry, cannot
    // be handed to the mail program, in words for the user; nothing when they can.
    virtual std::optional<QString>
    refusal(const QString& /*subject*/, const QStringList& /*recipients*/, const QString& /*body*/)
    {
        return std::nullopt;
    }
    // Where the messages open, in words for the user ("Thunderbird").
    virtual QString programName() { return QStringLiteral("the mail program"); }
};

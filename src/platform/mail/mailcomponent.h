#pragma once

#include "mailitem.h"

#include <functional>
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
    // What becomes of a message made, for the closing message: "made", or "handed over to
    // Thunderbird" where the message is only handed to a program, which may still lose it.
    virtual QString madeAs() { return QStringLiteral("made"); }
    // True when showing a message waits until the user has sent or closed it, so that
    // a run of several messages opens them one after another.
    virtual bool composeWaitsForUser() { return false; }
    // True when a mail program that cannot be driven is explained in the component's own
    // words even where the classic texts about Outlook are shown otherwise.
    virtual bool explainsOwnFailures() { return false; }
    // Where the user changes the settings of section "Mail" (a file, or a registry key),
    // for texts that name a setting; "" when the component does not say.
    virtual QString settingsPlace() { return QString(); }

    // A run of messages begins: progress takes how much of the message under way has
    // been sent (0 to 1) by backends that send; stop says that the user stopped the run.
    virtual void beginRun(std::function<void(double)> /*progress*/, std::function<bool()> /*stop*/)
    {
    }
    // The run has ended: a backend lets go of what it held for it (a login).
    virtual void endRun() {}
    // Why the rest of the run's messages are not tried: the mail program did not come up.
    virtual std::optional<QString> givenUp() { return std::nullopt; }
    // Where the run's messages are, for the closing message, by backends that put them
    // out of sight, or what is in doubt about them; nothing when the mail program shows
    // them itself.
    virtual std::optional<QString> whereMade(int /*made*/) { return std::nullopt; }
};

#pragma once

#include "drafts/draftstream.h"
#include "drafts/encodedattachments.h"
#include "imapconnection.h"
#include "imapfailure.h"
#include "imapsettings.h"
#include "keyring.h"
#include "oauth/browsersignin.h"

#include <memory>
#include <optional>

class AccountTokens;
class Dialogs;
class MailItem;
class StoredBodies;

// One run's login to the mail account: connects, logs in (the password from the
// keyring, else asked), finds the Drafts folder, then stores each message there with
// \Draft by one APPEND. Where the server can, a message whose body it already holds
// from this run is put together there from its own header and that body. A failure to
// open is kept and given again for the rest of the run, so the user hears of it once.
// A connection lost between messages is opened again once, with the password already
// given. When the connection is lost once a message was sent whole, before the server
// said whether it took it, a fresh login looks for the message by its Message-ID: there,
// it counts as stored; missing, it is stored again.
class ImapSession
{
public:
    ImapSession(const ImapSettings& settings, Dialogs* dialogs, Keyring& keyring,
                ImapConnection::Progress progress, ImapConnection::StopCheck stop,
                const ImapConnection::Limits& limits = {});
    ~ImapSession();

    // Where the settings name a sign-in through the browser: how the browser is opened,
    // and how long the sign-in may take.
    void useBrowserSignIn(BrowserSignIn::OpenBrowser openBrowser, BrowserSignIn::Limits limits);
    // Throws ImapFailure.
    void open();
    // Throws Failure or ImapFailure.
    void store(const MailItem& item);
    // LOGOUT; failures are ignored.
    void close();

    // "ann@example.com on imap.example.com"
    QString account() const;
    // "the Drafts folder", or "the folder "Entwürfe"" when another is named.
    QString folderWords() const;

private:
    enum class Stored
    {
        Yes,
        No,
        Unknown
    };
    std::unique_ptr<ImapConnection> newConnection() const;
    void connectAndLogIn();
    // One attempt to store the message. Throws Failure or ImapFailure.
    void storeOnce(const MailItem& item, const QByteArray& messageId);
    // "…@example.com": unique, in the account's own domain where it has one.
    QByteArray newMessageId() const;
    // Over a fresh connection: whether the folder holds the message with this ID.
    Stored lookFor(const QByteArray& messageId);
    // The password the keyring holds for the account; throws ImapFailure when the run
    // stopped while the keyring was asked.
    Keyring::Found rememberedPassword();
    // With the password held for this run, else the one remembered, else one asked for.
    void logIn(const Keyring::Found& remembered);
    // AUTHENTICATE with an access token; a refused one is renewed once.
    void signIn(QString accessToken);
    // The server refused the tokens for good: what happened, and what to do next time.
    QString tokensRefused(const QString& refusal) const;
    // The folder's name as the server lists it.
    QByteArray findDraftsFolder();
    // Stores message by naming the stored body it shares, if one is known: true when
    // stored, false when it is to be sent whole. Throws ImapFailure.
    bool putTogether(const DraftStream& message, const DraftStream::Body& body);
    ImapFailure notStored(const ImapConnection::Reply& reply) const;
    QString keyringKey() const;
    void reconnect();

    ImapSettings m_settings;
    ImapConnection::Limits m_limits;
    Dialogs* m_dialogs;
    Keyring& m_keyring;
    ImapConnection::Progress m_progress;
    ImapConnection::StopCheck m_stop;
    std::unique_ptr<ImapConnection> m_connection;
    std::unique_ptr<AccountTokens> m_tokens;
    // Kept for this run only, to open a lost connection again.
    QString m_password;
    QByteArray m_mailbox; // as an IMAP astring
    QByteArray m_boundary;
    std::unique_ptr<StoredBodies> m_storedBodies;
    std::optional<ImapFailure> m_failure;
    bool m_reopened = false;
    // Every message of the run carries the same archive or parts: each is encoded once.
    EncodedAttachments m_encoded;
};

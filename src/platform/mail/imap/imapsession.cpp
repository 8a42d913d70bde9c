/*
 * Stores each message as a draft in an IMAP account's drafts folder, logging in with a password or
 * a token from a browser sign-in. open() connects, logs in and finds the folder; a failure there
 * is kept in m_failure, and every later open() throws it again. store() sends each message whole
 * with APPEND, or, where CATENATE and UIDPLUS are offered and the same body is already on the
 * server, assembles it from a new head and a URL to that body. When the connection ends after a
 * message was sent whole, a fresh login searches the folder for the message's own Message-ID to
 * decide whether to send it again.
 */
#include "imapsession.h"

#include "accounttexts.h"
#include "dialogs.h"
#include "drafts/draftstream.h"
#include "imapfailure.h"
#include "keyring.h"
#include "mailboxname.h"
#include "mailitem.h"
#include "oauth/accounttokens.h"
#include "oauth/oauthsasl.h"
#include "showntext.h"
#include "storedbodies.h"

#include <QRegularExpression>
#include <QUuid>

namespace {
using Kind = ImapFailure::Kind;

// The box that asks for the password again keeps the server's refusal to a few lines.
constexpr qsizetype RefusalInPrompt = 300;

// The server's words without a leading response code such as "[AUTHENTICATIONFAILED]".
QString serverWords(const QByteArray& text, qsizetype maxLength = ShownText::DefaultLimit)
{
    // "[AUTHENTICATIONFAILED] Invalid credentials" gives "Invalid credentials"; without a closing
    // ']' the text stays whole, and empty text becomes "no reason given".
    QByteArray words = text.trimmed();
    if (words.startsWith('[')) {
        const qsizetype end = words.indexOf(']');
        if (end > 0)
            words = words.mid(end + 1).trimmed();
    }
    return words.isEmpty() ? QStringLiteral("no reason given")
                           : ShownText::fromOutside(QString::fromUtf8(words), maxLength);
}
} // namespace

// The draft boundary is made once here and used for every message of the session.
ImapSession::ImapSession(const ImapSettings& settings, Dialogs* dialogs, Keyring& keyring,
                         ImapConnection::Progress progress, ImapConnection::StopCheck stop,
                         const ImapConnection::Limits& limits)
    : m_settings(settings), m_limits(limits), m_dialogs(dialogs), m_keyring(keyring),
      m_progress(std::move(progress)), m_stop(std::move(stop)), m_boundary(NewDraftBoundary())
{
}

ImapSession::~ImapSession()
{
    // close() sends LOGOUT on a connection still held.
    close();
}

QString ImapSession::account() const
{
    return QStringLiteral("%1 on %2").arg(m_settings.user, m_settings.serverName());
}

QString ImapSession::folderWords() const
{
    if (m_settings.draftsFolder.isEmpty())
        return QStringLiteral("the Drafts folder");
    return QStringLiteral("the folder \"%1\"").arg(m_settings.draftsFolder);
}

QString ImapSession::keyringKey() const
{
    // The port is a number, so it gets its own arg(); the same user on another port is another
    // entry.
    return QStringLiteral("imap:%1@%2:%3")
        .arg(m_settings.user, m_settings.host)
        .arg(m_settings.port);
}

void ImapSession::useBrowserSignIn(BrowserSignIn::OpenBrowser openBrowser,
                                   BrowserSignIn::Limits limits)
{
    // Without browser sign-in settings m_tokens stays null, and connectAndLogIn() logs in with a
    // password.
    if (!m_settings.browserSignIn)
        return;
    // Kept apart from a password the same account may have had.
    const AccountTokens::Account account{m_settings.user, this->account(),
                                         QStringLiteral("oauth:") + keyringKey()};
    m_tokens = std::make_unique<AccountTokens>(*m_settings.browserSignIn, limits, account,
                                               m_keyring, m_dialogs, std::move(openBrowser));
    m_tokens->setStopCheck(m_stop);
}

void ImapSession::open()
{
    // A failure of an earlier open() is final for the session.
    if (m_failure)
        throw *m_failure;
    if (m_connection && m_connection->isOpen())
        return;
    try {
        connectAndLogIn();
        const QByteArray folder = findDraftsFolder();
        // Commands use the quoted form of the folder name where there is one, else the name as it
        // is.
        m_mailbox = ImapConnection::quoted(folder).value_or(folder);
        // StoredBodies is made only once per session, for the first folder found.
        if (!m_storedBodies)
            m_storedBodies = std::make_unique<StoredBodies>(folder);
    } catch (const ImapFailure& failure) {
        // A half-set-up connection is dropped, so isOpen() cannot make a later open() skip the
        // login.
        m_connection.reset();
        m_failure = failure;
        throw;
    }
}

std::unique_ptr<ImapConnection> ImapSession::newConnection() const
{
    // Once the run is stopping, a connection that looks for the message under way gets
    // no more time than that message, and is not itself stopped.
    const bool stopping = m_stop && m_stop();
    ImapConnection::Limits limits = m_limits;
    if (stopping)
        limits.idleMs = limits.answerMs = limits.stopGraceMs;
    auto connection = std::make_unique<ImapConnection>(m_settings, limits);
    if (!stopping)
        connection->setStopCheck(m_stop);
    return connection;
}

void ImapSession::connectAndLogIn()
{
    if (m_tokens) {
        // A sign-in in the browser may take minutes, longer than a server waits for a
        // login: the token comes first.
        const QString accessToken = m_tokens->forLogin();
        reconnect();
        signIn(accessToken);
        return;
    }
    // The keyring may wait for the person to unlock it, longer than a server waits for a
    // login: it is asked first.
    const Keyring::Found remembered =
        m_password.isEmpty() ? rememberedPassword() : Keyring::Found{m_password, true};
    reconnect();
    // Checked after connecting, as the capabilities come from open().
    if (m_connection->hasCapability("LOGINDISABLED"))
        throw ImapFailure(Kind::Rejected,
                          QStringLiteral("%1 does not take a password login (LOGINDISABLED).")
                              .arg(m_settings.serverName()));
    logIn(remembered);
}

Keyring::Found ImapSession::rememberedPassword()
{
    const Keyring::Found found = m_keyring.read(keyringKey());
    // Only a stop ends the login here; a keyring that timed out comes back, and logIn() mentions
    // its silence in the prompt.
    if (found.wait == Keyring::Wait::Stopped)
        throw ImapFailure(
            Kind::Stopped,
            QStringLiteral("The run was stopped before the login to %1.").arg(account()));
    return found;
}

void ImapSession::logIn(const Keyring::Found& remembered)
{
    // Tries the remembered password first, then asks again after each NO, showing the server's
    // refusal; a BAD, a missing answer or an empty password ends it. fromKeyring is set only for a
    // password read from the keyring, not one kept from this run.
    QString password = remembered.password.value_or(QString());
    bool fromKeyring = !password.isEmpty() && m_password.isEmpty();
    const bool keyringAvailable = remembered.available;
    const QString keyringSilence =
        remembered.wait == Keyring::Wait::TimedOut ? m_keyring.silence() : QString();
    QString refusal;
    for (;;) {
        bool remember = false;
        if (password.isEmpty()) {
            QString prompt = QStringLiteral("Password for %1 on %2:")
                                 .arg(ShownText::fromOutside(m_settings.user),
                                      ShownText::fromOutside(m_settings.serverName()));
            if (!refusal.isEmpty())
                prompt = QStringLiteral("%1 did not accept the password: %2\n\n")
                             .arg(m_settings.serverName(), refusal) +
                         prompt;
            // When the keyring cannot be used, the prompt says the password is kept only for this
            // run.
            if (!keyringAvailable)
                prompt +=
                    QStringLiteral("\n\n") + AccountTexts::passwordKeptForThisRun(keyringSilence);
            // Without dialogs there is no answer, which counts as no password given.
            const auto answer = m_dialogs ? m_dialogs->askPassword(prompt, keyringAvailable)
                                          : std::optional<Dialogs::PasswordAnswer>();
            if (!answer || answer->password.isEmpty())
                throw ImapFailure(Kind::Rejected,
                                  QStringLiteral("No password was given for %1, so nothing was "
                                                 "stored there.")
                                      .arg(account()));
            password = answer->password;
            remember = answer->remember;
        }
        const ImapConnection::Reply reply =
            m_connection->command({{"LOGIN ", false},
                                   ImapConnection::astring(m_settings.user.toUtf8()),
                                   {" ", false},
                                   ImapConnection::astring(password.toUtf8())});
        // loggedIn() refreshes the capabilities, which a login may widen; m_password is kept for
        // later reconnects in this run.
        if (reply.ok()) {
            m_connection->loggedIn(reply);
            m_password = password;
            QString whyNot;
            // The password is written only when the person chose to remember it; a failed write is
            // shown unless the run is stopping.
            if (remember && !m_keyring.write(keyringKey(), password, &whyNot) && m_dialogs &&
                !(m_stop && m_stop()))
                m_dialogs->plainMessage(AccountTexts::passwordNotRemembered(account(), whyNot));
            return;
        }
        // A BAD is not a wrong password, so no new password is asked for.
        if (reply.status == ImapConnection::Reply::Status::Bad)
            throw ImapFailure(Kind::Rejected, QStringLiteral("%1 refused the login of %2: %3")
                                                  .arg(m_settings.serverName(), m_settings.user,
                                                       serverWords(reply.text)));
        // A remembered password that no longer works is forgotten, so it is not tried again.
        if (fromKeyring)
            m_keyring.remove(keyringKey());
        fromKeyring = false;
        m_password.clear();
        password.clear();
        refusal = serverWords(reply.text, RefusalInPrompt);
        // A server may close the connection after a refused login; the next try then gets a new
        // connection.
        if (!m_connection->isOpen()) {
            m_connection = newConnection();
            m_connection->open();
        }
    }
}

void ImapSession::reconnect()
{
    // The old connection is logged out before the new one opens.
    if (m_connection)
        m_connection->close();
    m_connection = newConnection();
    m_connection->open();
}

void ImapSession::signIn(QString accessToken)
{
    // The mechanism is picked from the capabilities of the connection just opened.
    const auto mechanism = OAuthSasl::choose(
        [this](const QByteArray& capability) { return m_connection->hasCapability(capability); });
    if (!mechanism)
        throw ImapFailure(Kind::Rejected,
                          QStringLiteral("%1 offers no sign-in with a token (neither "
                                         "AUTH=OAUTHBEARER nor AUTH=XOAUTH2). Set ImapSignIn to "
                                         "password to log in with the account's password.")
                              .arg(m_settings.serverName()));
    // At most two tries: after the first NO, afterRefusal() may give one new token, the connection
    // is made again and the login repeated; a second NO, or a BAD, ends it.
    for (bool renewed = false;; renewed = true) {
        QByteArray challenge;
        const ImapConnection::Reply reply = m_connection->authenticate(
            OAuthSasl::name(*mechanism),
            OAuthSasl::initialResponse(*mechanism, m_settings.user, accessToken, m_settings.host,
                                       m_settings.port),
            OAuthSasl::errorAcknowledgement(*mechanism), &challenge);
        if (reply.ok()) {
            m_connection->loggedIn(reply);
            return;
        }
        QString refusal = serverWords(reply.text);
        // The SASL challenge the server sent with its refusal may explain it further.
        const QString details = OAuthSasl::describeError(challenge);
        if (!details.isEmpty())
            refusal += QStringLiteral(" (%1)").arg(details);
        // A token the server refuses may have been revoked or outlived: one new one.
        const std::optional<QString> next =
            renewed || reply.status == ImapConnection::Reply::Status::Bad
                ? std::nullopt
                : m_tokens->afterRefusal();
        if (!next) {
            if (reply.status == ImapConnection::Reply::Status::Bad)
                throw ImapFailure(Kind::Rejected,
                                  QStringLiteral("%1 refused the sign-in of %2: %3")
                                      .arg(m_settings.serverName(), m_settings.user, refusal));
            // A refused token is forgotten, so the next run asks for a new sign-in.
            m_tokens->forgetRefused();
            throw ImapFailure(Kind::Rejected, tokensRefused(refusal));
        }
        accessToken = *next;
        reconnect();
    }
}

QString ImapSession::tokensRefused(const QString& refusal) const
{
    // The browser may have offered another account it was already signed in to.
    const QString& user = m_settings.user;
    const QString signedInAs = m_tokens->signedInAs();
    // Names match without case; when the browser signed in as another account, the message says
    // so.
    const QString who =
        signedInAs.isEmpty() || signedInAs.compare(user, Qt::CaseInsensitive) == 0
            ? QStringLiteral("%1, the account the settings name (ImapUser)").arg(user)
            : QStringLiteral("%1: the browser signed in as %2, but the settings "
                             "name %1 (ImapUser)")
                  .arg(user, signedInAs);
    return QStringLiteral("%1 refused the sign-in of %2: %3\n\nParcelwick has forgotten this "
                          "sign-in, so the next run opens the browser again. Sign in there as %4.")
        .arg(m_settings.serverName(), user, refusal, who);
}

QByteArray ImapSession::findDraftsFolder()
{
    const QString where = account();
    if (!m_settings.draftsFolder.isEmpty()) {
        // A configured folder is taken only when LIST names exactly its encoded name and marks it
        // neither \NOSELECT nor \NONEXISTENT.
        const QByteArray name = MailboxName::encode(m_settings.draftsFolder);
        const auto reply =
            m_connection->command({{"LIST \"\" ", false}, ImapConnection::astring(name)});
        for (const QByteArray& line : reply.untagged) {
            const auto listed = MailboxName::parseList(line);
            if (listed && listed->name == name && !listed->attributes.contains("\\NOSELECT") &&
                !listed->attributes.contains("\\NONEXISTENT"))
                return name;
        }
        throw ImapFailure(Kind::Rejected,
                          QStringLiteral("The folder \"%1\" does not exist in %2. Parcelwick "
                                         "does not create folders: create it in your mail "
                                         "program or webmail, or empty ImapDraftsFolder to use "
                                         "the account's Drafts folder.")
                              .arg(m_settings.draftsFolder, where));
    }
    // With SPECIAL-USE the \DRAFTS mark is asked for; without it, only the name "Drafts" can
    // match.
    const bool specialUse = m_connection->hasCapability("SPECIAL-USE");
    const auto reply = m_connection->command(specialUse ? "LIST \"\" \"*\" RETURN (SPECIAL-USE)"
                                                        : "LIST \"\" \"*\"");
    QByteArray named;
    for (const QByteArray& line : reply.untagged) {
        const auto listed = MailboxName::parseList(line);
        if (!listed || listed->attributes.contains("\\NOSELECT"))
            continue;
        // The first selectable folder marked \DRAFTS wins at once; a folder named exactly "Drafts"
        // is kept only as a fallback.
        if (listed->attributes.contains("\\DRAFTS"))
            return listed->name;
        if (named.isEmpty() && listed->name == "Drafts")
            named = listed->name;
    }
    if (!named.isEmpty())
        return named;
    throw ImapFailure(Kind::Rejected,
                      QStringLiteral("%1 has no Drafts folder: no folder is marked as Drafts and "
                                     "none is named Drafts. Parcelwick does not create folders: "
                                     "name the folder to use in ImapDraftsFolder.")
                          .arg(where));
}

void ImapSession::store(const MailItem& item)
{
    // m_reopened allows one reconnection per session: a second lost connection ends the run.
    if (m_connection && !m_connection->isOpen()) {
        // Lost since the last message: one fresh login serves the rest of the run.
        if (m_reopened)
            throw ImapFailure(
                Kind::Lost,
                QStringLiteral("The connection to %1 was lost.").arg(m_settings.serverName()));
        m_reopened = true;
        m_connection.reset();
    }
    open();

    // Each message carries an ID of its own, by which it is found when the connection is
    // lost before the server said whether it took it.
    const QByteArray messageId = newMessageId();
    // Only Unconfirmed failures are looked into. Example: attempt 1 is lost after sending,
    // lookFor() says No and the run is not stopping, so attempt 2 sends it again; if that is lost
    // too and not found, it fails as Lost.
    for (int attempt = 1;; ++attempt) {
        try {
            storeOnce(item, messageId);
            return;
        } catch (const ImapFailure& failure) {
            if (failure.kind() != Kind::Unconfirmed)
                throw;
            const Stored stored = lookFor(messageId);
            if (stored == Stored::Yes)
                return;
            // Without knowing whether the server kept it, sending again could make a duplicate, so
            // the message says to look first.
            if (stored == Stored::Unknown)
                throw ImapFailure(Kind::Lost,
                                  QStringLiteral("%1 It may be in %2 of %3 all the same, as "
                                                 "Parcelwick could not look there again. Look "
                                                 "there before you send it again.")
                                      .arg(failure.description(), folderWords(), account()));
            const bool stopped = m_stop && m_stop();
            if (attempt > 1 || stopped)
                throw ImapFailure(stopped ? Kind::Stopped : Kind::Lost,
                                  failure.description() +
                                      QStringLiteral(" The server did not keep it."));
            // Not there: it is stored again, once.
        }
    }
}

void ImapSession::storeOnce(const MailItem& item, const QByteArray& messageId)
{
    // One boundary for the whole run, so that messages with the same text and archive
    // differ in their headers alone and can share a body already on the server.
    DraftStream message(item, UnsentMarker::Unmarked, m_encoded, m_boundary, messageId);
    const DraftStream::Body body = message.body();
    // Assembling needs a head, CATENATE to build from parts and UIDPLUS for the reply that names
    // where a message was stored.
    const bool assembles = !message.head().isEmpty() && m_connection->hasCapability("CATENATE") &&
                           m_connection->hasCapability("UIDPLUS");
    if (assembles && putTogether(message, body))
        return;
    const ImapConnection::Reply reply =
        m_connection->append(m_mailbox, "(\\Draft)", message, message.length(), m_progress);
    if (!reply.ok())
        throw notStored(reply);
    // The reply text of the plain APPEND goes to StoredBodies, so later messages with the same
    // body can point to this one.
    if (assembles)
        m_storedBodies->remember(body, reply.text);
}

QByteArray ImapSession::newMessageId() const
{
    const QString user = m_settings.user;
    const qsizetype at = user.lastIndexOf(QLatin1Char('@'));
    // The domain is the part after the last '@', used only when it is dot-separated letters,
    // digits and hyphens; a user without '@' gives an empty domain, which fails the match and gets
    // the fallback.
    QByteArray domain = at < 0 ? QByteArray() : user.mid(at + 1).toUtf8();
    static const QRegularExpression dotAtom(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
    if (!dotAtom.match(QString::fromUtf8(domain)).hasMatch())
        domain = "parcelwick.invalid";
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain;
}

ImapSession::Stored ImapSession::lookFor(const QByteArray& messageId)
{
    try {
        // The lost connection is dropped without LOGOUT; a fresh one logs in again.
        m_connection.reset();
        connectAndLogIn();
        // EXAMINE opens the folder read-only, so looking changes nothing there.
        const auto examined = m_connection->command({{"EXAMINE ", false}, {m_mailbox, false}});
        const auto found =
            examined.ok() ? m_connection->command({{"UID SEARCH HEADER Message-ID ", false},
                                                   ImapConnection::astring('<' + messageId + '>')})
                          : examined;
        if (!found.ok())
            return Stored::Unknown;
        for (const QByteArray& line : found.untagged) {
            // Untagged "SEARCH " with something after it means a match; a search with no result
            // comes back as "SEARCH" alone and gives No.
            if (line.toUpper().startsWith("SEARCH "))
                return Stored::Yes;
        }
        return Stored::No;
    } catch (const ImapFailure&) {
        m_connection.reset();
        return Stored::Unknown;
    }
}

bool ImapSession::putTogether(const DraftStream& message, const DraftStream::Body& body)
{
    const auto storedBody = m_storedBodies->urlFor(body);
    // A body not on the server, or without a URL, makes the caller send the message whole.
    if (!storedBody)
        return false;
    const ImapConnection::Reply reply =
        m_connection->command({{"APPEND " + m_mailbox + " (\\Draft) CATENATE (TEXT ", false},
                               {message.head(), true},
                               {" URL ", false},
                               ImapConnection::astring(*storedBody),
                               {")", false}},
                              true);
    if (reply.ok()) {
        if (m_progress)
            m_progress(message.length(), message.length());
        return true;
    }
    // The stored message may be gone (deleted in the mailbox meanwhile): this one is then
    // sent whole. A full mailbox would refuse it whole as well.
    m_storedBodies->forget(body);
    // A full mailbox would refuse the whole message too, so only this refusal is not followed by a
    // plain APPEND.
    if (reply.text.toUpper().startsWith("[OVERQUOTA]"))
        throw notStored(reply);
    return false;
}

ImapFailure ImapSession::notStored(const ImapConnection::Reply& reply) const
{
    return ImapFailure(Kind::Rejected, QStringLiteral("%1 did not store the message: %2")
                                           .arg(m_settings.serverName(), serverWords(reply.text)));
}

void ImapSession::close()
{
    if (m_connection)
        m_connection->close();
    // The connection is dropped after LOGOUT, so isOpen() on it is no longer asked.
    m_connection.reset();
}

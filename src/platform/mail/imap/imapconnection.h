#pragma once

#include "imapfailure.h"
#include "imapreplyreader.h"
#include "imapsettings.h"
#include "imapwait.h"

#include <functional>
#include <memory>
#include <QByteArrayList>
#include <QSslSocket>

class QIODevice;

// One connection to an IMAP server, always encrypted: TLS from the start, or STARTTLS
// before anything else is said. The certificate is checked against the system's
// authorities and the server's name, or matched against the one pinned certificate.
// Commands run one at a time; each waits in a local event loop, so the window stays
// responsive, and within limits of time and size. Every method throws ImapFailure.
class ImapConnection
{
public:
    using Reply = ImapReply;
    // One piece of a command: text as is, or a string sent as an IMAP literal.
    struct Piece
    {
        QByteArray bytes;
        bool literal = false;
    };
    using StopCheck = std::function<bool()>;
    using Progress = std::function<void(qint64 sent, qint64 total)>;
    using Limits = ImapLimits;

    explicit ImapConnection(const ImapSettings& settings, const Limits& limits = {});
    ~ImapConnection();
    ImapConnection(const ImapConnection&) = delete;
    ImapConnection& operator=(const ImapConnection&) = delete;

    // What every wait of this connection gives up for, besides its limits; a message
    // under way is seen through for Limits::stopGraceMs.
    void setStopCheck(StopCheck stop) { m_stop = std::move(stop); }
    // Connects, secures the connection and reads the capabilities.
    void open();
    bool hasCapability(const QByteArray& name) const;
    // After a successful login, which may widen what the server offers: the capabilities
    // from the login's reply, or asked for when it names none.
    void loggedIn(const Reply& loginReply);
    // The largest message the server announces it takes (APPENDLIMIT=n), else no limit.
    qint64 appendLimit() const;
    bool isOpen() const;

    // stores: the command stores a message, so that a connection lost once all of it
    // was sent leaves open whether the server did (ImapFailure::Kind::Unconfirmed).
    Reply command(const QList<Piece>& pieces, bool stores = false);
    Reply command(const QByteArray& text) { return command(QList<Piece>{{text, false}}); }
    // APPEND of size bytes read from message into mailbox (already an IMAP astring) with
    // the flags given ("(\\Draft)"). progress follows the bytes handed to the network.
    // A stop while the message is being sent closes the connection, so that the server
    // drops the part it has (ImapFailure::Kind::Stopped); once all of it was sent, its
    // answer is still waited for, up to Limits::stopGraceMs.
    Reply append(const QByteArray& mailbox, const QByteArray& flags, QIODevice& message,
                 qint64 size, const Progress& progress);
    // AUTHENTICATE with mechanism: initialResponse goes in the command where the server
    // offers SASL-IR, else after its first "+". A later challenge is the server's report
    // of a refusal: it is kept in challenge (base64, as sent) and answered with
    // acknowledgement, so that the server ends the exchange with its tagged refusal.
    Reply authenticate(const QByteArray& mechanism, const QByteArray& initialResponse,
                       const QByteArray& acknowledgement, QByteArray* challenge);
    // LOGOUT, then the connection is closed; failures are ignored.
    void close();

    // A string as an IMAP quoted string, or nothing when it needs a literal (8-bit
    // bytes, line breaks, NUL).
    static std::optional<QByteArray> quoted(const QByteArray& text);
    // A piece for text: quoted when it can be, else a literal.
    static Piece astring(const QByteArray& text);

private:
    using Wait = ImapWait::Outcome;
    // Waits until done(), stop() or a limit; what ended it otherwise is then in
    // m_lostReason.
    Wait waitUntil(const std::function<bool()>& done, const StopCheck& stop, int deadlineMs = -1);
    QByteArray readGreeting();
    // The reply to the command under way, or nullopt for a continuation ("+ …") when
    // allowContinuation. during says what a lost connection interrupted; lostAs is the
    // kind of failure it is.
    std::optional<Reply> readReply(bool allowContinuation, const QString& during,
                                   ImapFailure::Kind lostAs, const StopCheck& stop);
    static inline const QString WhileWaiting = QStringLiteral("while waiting for its answer");
    void send(const QByteArray& bytes);
    QByteArray nextTag();
    [[noreturn]] void lost(const QString& during, ImapFailure::Kind kind = ImapFailure::Kind::Lost);
    void secure();
    // False when neither the lines nor the reply text name any.
    bool readCapabilities(const QByteArrayList& lines, const QByteArray& text);

    ImapSettings m_settings;
    Limits m_limits;
    StopCheck m_stop;
    std::unique_ptr<QSslSocket> m_socket;
    ImapReplyReader m_reader;
    QString m_lostReason;
    QByteArrayList m_capabilities;
    int m_tagNumber = 0;
    // What the certificate check found, for the message when it fails.
    QString m_trustProblem;
    QByteArray m_peerFingerprint;
};

#pragma once

#include "imapsettings.h"

#include <functional>
#include <memory>
#include <QByteArrayList>
#include <QSslSocket>

class QIODevice;

// One connection to an IMAP server, always encrypted: TLS from the start, or STARTTLS
// before anything else is said. The certificate is checked against the system's
// authorities and the server's name, or matched against the one pinned certificate.
// Commands run one at a time; each waits in a local event loop, so the window stays
// responsive. Every method throws ImapFailure.
class ImapConnection
{
public:
    struct Reply
    {
        enum class Status
        {
            Ok,
            No,
            Bad
        };
        Status status = Status::Bad;
        QByteArray text;         // the tagged line after the status word
        QByteArrayList untagged; // the "* …" lines that came before it, without "* "
        bool ok() const { return status == Status::Ok; }
    };
    // One piece of a command: text as is, or a string sent as an IMAP literal.
    struct Piece
    {
        QByteArray bytes;
        bool literal = false;
    };
    using StopCheck = std::function<bool()>;
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    explicit ImapConnection(const ImapSettings& settings);
    ~ImapConnection();
    ImapConnection(const ImapConnection&) = delete;
    ImapConnection& operator=(const ImapConnection&) = delete;

    // Connects, secures the connection and reads the capabilities.
    void open();
    bool hasCapability(const QByteArray& name) const;
    // After a successful login, which may widen what the server offers: the capabilities
    // from the login's reply, or asked for when it names none.
    void loggedIn(const Reply& loginReply);
    // The largest message the server announces it takes (APPENDLIMIT=n), else no limit.
    qint64 appendLimit() const;
    bool isOpen() const;

    Reply command(const QList<Piece>& pieces);
    Reply command(const QByteArray& text) { return command(QList<Piece>{{text, false}}); }
    // APPEND of size bytes read from message into mailbox (already an IMAP astring) with
    // the flags given ("(\\Draft)"). progress follows the bytes handed to the network;
    // a stop while the message is being sent closes the connection, so that the server
    // drops the part it has.
    Reply append(const QByteArray& mailbox, const QByteArray& flags, QIODevice& message,
                 qint64 size, const Progress& progress, const StopCheck& stop);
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
    enum class Wait
    {
        Done,
        Lost,
        Stopped
    };
    Wait waitUntil(const std::function<bool()>& done, const StopCheck& stop = {});
    // One response line with any literals in it folded into quoted strings.
    QByteArray readResponseLine(const QString& during = WhileWaiting);
    // Reads untagged lines up to the tagged reply of tag, or up to a continuation
    // ("+ …", returned as nullopt) when allowContinuation. during says what a lost
    // connection interrupted.
    std::optional<Reply> readReply(const QByteArray& tag, bool allowContinuation,
                                   const QString& during = WhileWaiting);
    static inline const QString WhileWaiting = QStringLiteral("while waiting for its answer");
    void send(const QByteArray& bytes);
    QByteArray nextTag();
    [[noreturn]] void lost(const QString& during);
    void secure();
    // False when neither the lines nor the reply text name any.
    bool readCapabilities(const QByteArrayList& lines, const QByteArray& text);

    ImapSettings m_settings;
    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_in;
    QByteArrayList m_capabilities;
    int m_tagNumber = 0;
    // What the certificate check found, for the message when it fails.
    QString m_trustProblem;
    QByteArray m_peerFingerprint;
};

/*
 * Holds one IMAP connection over QSslSocket and speaks the command layer. open() connects,
 * encrypts at once or through STARTTLS, checks the greeting and learns the capabilities.
 * command(), authenticate() and append() then send tagged commands and return the tagged reply the
 * ImapReplyReader collects. Every wait goes through waitUntil, which keeps the reason it gave up
 * for lost() to turn into an ImapFailure. A readyRead handler feeds the reader between commands,
 * so untagged data is taken even while nothing waits. Commands follow open(), one at a time.
 */
#include "imapconnection.h"

#include "accounttexts.h"
#include "imapfailure.h"
#include "showntext.h"

#include <limits>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QScopeGuard>
#include <QSslConfiguration>

namespace {
// The message goes out a chunk at a time, and the next chunk is encrypted only once
// less than one is still queued here: the system's send buffer does the queueing, and
// more held here only adds copying (a megabyte queued made each message a sixth slower).
constexpr qint64 ChunkSize = 64 * 1024;
// Equal to one chunk: with 64 KiB encrypted and not yet sent, append() waits before it reads the
// next chunk.
constexpr qint64 QueuedLimit = ChunkSize;
// While the network takes everything at once, events are still handled this often.
constexpr qint64 EventsEveryMs = 50;
using Kind = ImapFailure::Kind;

// A server takes an APPEND whole or not at all, and it is whole only with the line end
// that follows the message.
const QString WhileStoring = QStringLiteral(
    "while the message was being stored. The server keeps no part of a message it did not "
    "take whole");
// Used with Kind::Unconfirmed: the whole message went out, so the server may have stored it
// although no answer came.
const QString WhileConfirming =
    QStringLiteral("after the message had been sent, before the server confirmed it");

QString socketReason(const QSslSocket& socket)
{
    return socket.errorString();
}
} // namespace

ImapConnection::ImapConnection(const ImapSettings& settings, const Limits& limits)
    : m_settings(settings), m_limits(limits), m_reader(limits.reader)
{
}

ImapConnection::~ImapConnection()
{
    if (m_socket)
        m_socket->abort();
}

// A plain connection before STARTTLS does not count as open, so close() sends no LOGOUT over it.
bool ImapConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState &&
           m_socket->isEncrypted();
}

// readCapabilities keeps every name in upper case, so the name asked for is upper-cased to match
// in any case.
bool ImapConnection::hasCapability(const QByteArray& name) const
{
    return m_capabilities.contains(name.toUpper());
}

// Takes the first APPENDLIMIT=n with a number after the twelve-character prefix:
// "APPENDLIMIT=35882577" gives 35882577. "APPENDLIMIT=" with no number is passed over. With no
// limit found, the largest qint64 is returned, so every size fits.
qint64 ImapConnection::appendLimit() const
{
    for (const QByteArray& capability : m_capabilities) {
        bool number = false;
        const qint64 limit =
            capability.startsWith("APPENDLIMIT=") ? capability.mid(12).toLongLong(&number) : 0;
        if (number)
            return limit;
    }
    return std::numeric_limits<qint64>::max();
}

// Builds an IMAP quoted string: a quote or backslash gets a backslash in front, so a"b becomes
// "a\"b". NUL, CR, LF and any byte from 0x80 up cannot be quoted and give nullopt.
std::optional<QByteArray> ImapConnection::quoted(const QByteArray& text)
{
    QByteArray out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte == '\r' || byte == '\n' || byte >= 0x80)
            return std::nullopt;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Text that cannot be quoted goes out as a literal, with its bytes unchanged.
ImapConnection::Piece ImapConnection::astring(const QByteArray& text)
{
    if (const auto q = quoted(text))
        return {*q, false};
    return {text, true};
}

// Tags run A1, A2 and so on for the life of the object; open() does not restart the count.
QByteArray ImapConnection::nextTag()
{
    return "A" + QByteArray::number(++m_tagNumber);
}

// Picks the most specific reason. In order: the reader's overflow, then the server's BYE text,
// then what the last wait recorded, then the socket's own error, and only then "stopped
// answering". The socket is aborted before the throw, so no later command can use it.
void ImapConnection::lost(const QString& during, Kind kind)
{
    QString reason = m_lostReason;
    if (m_reader.failed())
        reason =
            QStringLiteral("it sent %1, far more than any answer needs").arg(m_reader.problem());
    else if (m_reader.bye())
        reason = QStringLiteral("the server ended the session: %1")
                     .arg(ShownText::fromOutside(QString::fromUtf8(m_reader.bye()->trimmed())));
    else if (reason.isEmpty())
        reason = m_socket && m_socket->error() != QAbstractSocket::UnknownSocketError
                     ? socketReason(*m_socket)
                     : QStringLiteral("the server stopped answering");
    if (m_socket)
        m_socket->abort();
    throw ImapFailure(kind, QStringLiteral("The connection to %1 was lost (%2) %3.")
                                .arg(m_settings.serverName(), reason, during));
}

// A stop becomes the recorded reason so that lost() reports it. Any other outcome keeps the wait's
// own reason, which may be empty.
ImapConnection::Wait ImapConnection::waitUntil(const std::function<bool()>& done,
                                               const StopCheck& stop, int deadlineMs)
{
    const ImapWait::Result result =
        ImapWait::until(*m_socket, m_reader, m_limits, done, stop, deadlineMs);
    m_lostReason =
        result.outcome == Wait::Stopped ? QStringLiteral("the run was stopped") : result.why;
    return result.outcome;
}

// Waits, with the answer deadline, for the first line only. The untagged lines the reader holds
// are then taken out and dropped.
QByteArray ImapConnection::readGreeting()
{
    const QString during = QStringLiteral("while waiting for its greeting");
    if (waitUntil([&] { return m_reader.firstLine().has_value(); }, m_stop, m_limits.answerMs) !=
            Wait::Done ||
        m_reader.failed())
        lost(during);
    const QByteArray greeting = *m_reader.firstLine();
    m_reader.takeUntagged();
    return greeting;
}

// A tagged reply that arrived intact is returned even when the wait ended for another reason.
// Otherwise a failed reader, a BYE or an unfinished wait throws through lost(). What remains is a
// continuation request, returned as nullopt so the caller sends the next part. With
// allowContinuation false, only a reply or a BYE ends the wait.
std::optional<ImapConnection::Reply> ImapConnection::readReply(bool allowContinuation,
                                                               const QString& during, Kind lostAs,
                                                               const StopCheck& stop)
{
    const Wait wait = waitUntil(
        [&] {
            return m_reader.hasReply() || m_reader.bye() ||
                   (allowContinuation && m_reader.hasContinuation());
        },
        stop, m_limits.answerMs);
    if (m_reader.hasReply() && !m_reader.failed())
        return m_reader.takeReply();
    if (wait != Wait::Done || m_reader.failed() || m_reader.bye())
        lost(during, lostAs);
    return std::nullopt;
}

// write only queues the bytes; they go out as the socket is flushed or the event loop runs.
void ImapConnection::send(const QByteArray& bytes)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || m_reader.failed())
        lost(QStringLiteral("before a command could be sent"));
    m_socket->write(bytes);
}

// Joins the pieces with no separator, so callers put the spaces in. Each literal is announced as
// {n}, and its bytes go only after the server's '+'. Example: pieces "LOGIN " and a 5-byte literal
// send "A3 LOGIN {5}", then after '+' the 5 bytes and CRLF. A tagged reply instead of '+' is a
// refusal and is returned without sending the rest.
ImapConnection::Reply ImapConnection::command(const QList<Piece>& pieces, bool stores)
{
    const QByteArray tag = nextTag();
    m_reader.await(tag, pieces.isEmpty() ? QByteArray() : pieces.first().bytes);
    QByteArray pending = tag + ' ';
    for (const Piece& piece : pieces) {
        if (!piece.literal) {
            pending += piece.bytes;
            continue;
        }
        send(pending + '{' + QByteArray::number(piece.bytes.size()) + "}\r\n");
        if (const auto refused = readReply(true, WhileWaiting, Kind::Lost, m_stop))
            return *refused;
        // The continuation is taken out so the next wait does not see it again.
        m_reader.takeContinuation();
        pending = piece.bytes;
    }
    send(pending + "\r\n");
    // Once a command that stores was sent whole, a stop lets it be seen through.
    return stores ? *readReply(false, WhileConfirming, Kind::Unconfirmed,
                               ImapWait::afterGrace(m_stop, m_limits.stopGraceMs))
                  : *readReply(false, WhileWaiting, Kind::Lost, m_stop);
}

// Sends APPEND with the size announced, then the message in chunks, then the CRLF that completes
// the command. Before that CRLF, a stop throws Kind::Stopped and a loss throws through lost().
// After it, a missing answer is Unconfirmed. Progress counts the bytes the socket reports written,
// capped at size.
ImapConnection::Reply ImapConnection::append(const QByteArray& mailbox, const QByteArray& flags,
                                             QIODevice& message, qint64 size,
                                             const Progress& progress)
{
    const QByteArray tag = nextTag();
    m_reader.await(tag, "APPEND");
    // A server that takes non-synchronising literals gets the message right behind the
    // command; any other, or one that announces a smaller limit, is asked first, and may
    // refuse at once (too large, over quota).
    const bool ahead = hasCapability("LITERAL+") && size <= appendLimit();
    // For 2048 bytes with LITERAL+ this ends in "{2048+}" and the message follows at once;
    // otherwise it ends in "{2048}", followed by a wait for '+'.
    send(tag + " APPEND " + mailbox + ' ' + flags + " {" + QByteArray::number(size) +
         (ahead ? "+}\r\n" : "}\r\n"));
    if (!ahead) {
        if (const auto refused = readReply(true, WhileWaiting, Kind::Lost, m_stop))
            return *refused;
    }

    qint64 sent = 0;
    const auto counter = QObject::connect(m_socket.get(), &QIODevice::bytesWritten, m_socket.get(),
                                          [&](qint64 bytes) {
                                              sent = std::min(size, sent + bytes);
                                              if (progress)
                                                  progress(sent, size);
                                          });
    // The guard disconnects the counter on every way out, before sent and progress, which it
    // captures by reference, go out of scope.
    const auto finish = qScopeGuard([&] { QObject::disconnect(counter); });
    // Aborting before the closing CRLF leaves the APPEND incomplete, which is why the message can
    // say the server keeps nothing.
    const auto stopped = [&] {
        m_socket->abort();
        throw ImapFailure(Kind::Stopped,
                          QStringLiteral("The run was stopped while this message was being "
                                         "sent, before its end; the server keeps no part of "
                                         "it."));
    };
    // One buffer serves every piece, and each piece is encrypted before the next is read,
    // so that what the message occupies in memory stays the same whatever its size.
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    qint64 read = 0;
    while (read < size) {
        // With a chunk or more still waiting to be encrypted, the loop waits until it drains below
        // that, and only then reads the next chunk.
        if (m_socket->encryptedBytesToWrite() >= QueuedLimit) {
            const Wait wait =
                waitUntil([&] { return m_socket->encryptedBytesToWrite() < QueuedLimit; }, m_stop);
            sinceEvents.restart();
            if (wait == Wait::Stopped)
                stopped();
            if (wait == Wait::Lost || m_reader.failed())
                lost(WhileStoring);
        } else if (sinceEvents.hasExpired(EventsEveryMs)) {
            // The network keeps up: the window still gets its turn now and then.
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        // Checked for every chunk, also when no wait ran, so a fast network still reacts to a stop
        // within one chunk.
        if (m_stop && m_stop())
            stopped();
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            // A server that refuses a message sent ahead may say why before it closes.
            ImapWait::takeArrived(*m_socket, m_reader);
            // takeArrived reads what is already buffered without waiting. A tagged reply wins over
            // a plain loss.
            if (m_reader.hasReply())
                return m_reader.takeReply();
            lost(WhileStoring);
        }
        // Never reads past size: for size 150000 the reads are 65536, 65536 and 18928. A read that
        // yields nothing before size is reached ends the append, since the announced size can no
        // longer be met.
        const qint64 got = message.read(buffer.data(), std::min(ChunkSize, size - read));
        if (got <= 0) {
            m_socket->abort();
            throw ImapFailure(Kind::Lost,
                              QStringLiteral("The message could not be read back for sending: %1")
                                  .arg(message.errorString()));
        }
        read += got;
        // flush hands the bytes to the socket at once instead of waiting for the event loop.
        m_socket->write(buffer.constData(), got);
        m_socket->flush();
    }
    // Only this CRLF completes the APPEND; until it goes out, the server holds an unfinished
    // command.
    m_socket->write("\r\n");
    m_socket->flush();
    // From here the server may take the message whatever happens to the connection. A
    // stop lets it answer for a while, so that the message under way ends as one thing.
    return *readReply(false, WhileConfirming, Kind::Unconfirmed,
                      ImapWait::afterGrace(m_stop, m_limits.stopGraceMs));
}

// With SASL-IR, the base64 initial response rides on the command line and the loop starts at round
// 1. Otherwise round 0 sends it after the first '+'. A '+' in a later round carries a challenge,
// stored in *challenge, so challenge must not be null then, and is answered with the base64
// acknowledgement. A tagged reply in any round ends the sign-in and is returned.
ImapConnection::Reply ImapConnection::authenticate(const QByteArray& mechanism,
                                                   const QByteArray& initialResponse,
                                                   const QByteArray& acknowledgement,
                                                   QByteArray* challenge)
{
    const QByteArray tag = nextTag();
    m_reader.await(tag, "AUTHENTICATE");
    const QByteArray response = initialResponse.toBase64();
    const bool inCommand = hasCapability("SASL-IR");
    send(tag + " AUTHENTICATE " + mechanism + (inCommand ? ' ' + response : QByteArray()) + "\r\n");
    // The response when asked for it, then the acknowledgement of one refusal: a server
    // that asks more than that is not signing in.
    for (int round = inCommand ? 1 : 0; round < 3; ++round) {
        if (const auto reply = readReply(true, WhileWaiting, Kind::Lost, m_stop))
            return *reply;
        const QByteArray asked = m_reader.takeContinuation();
        if (round > 0)
            *challenge = asked;
        send((round == 0 ? response : acknowledgement.toBase64()) + "\r\n");
    }
    m_socket->abort();
    throw ImapFailure(Kind::Rejected, QStringLiteral("%1 kept asking for more during the sign-in "
                                                     "instead of answering it.")
                                          .arg(m_settings.serverName()));
}

// LOGOUT is sent without reading its reply; disconnectFromHost lets queued bytes go out, waiting
// at most two seconds. A failure from send is swallowed since the connection ends anyway, and
// abort follows in every case.
void ImapConnection::close()
{
    if (!isOpen())
        return;
    try {
        send(nextTag() + " LOGOUT\r\n");
        m_socket->flush();
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(2000);
    } catch (const ImapFailure&) {
    }
    m_socket->abort();
}

// When the login reply carries no capabilities, untagged or as a response code, they are asked
// for, since a server may offer others once logged in.
void ImapConnection::loggedIn(const Reply& loginReply)
{
    if (!readCapabilities(loginReply.untagged, loginReply.text)) {
        const Reply asked = command("CAPABILITY");
        readCapabilities(asked.untagged, asked.text);
    }
}

// An untagged "CAPABILITY IMAP4rev1 LITERAL+" line is used, the last one if there are several.
// Failing that, text such as "[CAPABILITY IMAP4rev1 STARTTLS] ready" gives "IMAP4rev1 STARTTLS".
// The set is replaced only when something was found, and false tells the caller to ask.
bool ImapConnection::readCapabilities(const QByteArrayList& lines, const QByteArray& text)
{
    QByteArray found;
    for (const QByteArray& line : lines) {
        if (line.toUpper().startsWith("CAPABILITY "))
            found = line.mid(11);
    }
    // A greeting or a reply may carry them as a response code: [CAPABILITY …]
    if (found.isEmpty() && text.toUpper().startsWith("[CAPABILITY "))
        found = text.mid(12, text.indexOf(']') - 12);
    if (found.isEmpty())
        return false;
    m_capabilities.clear();
    for (const QByteArray& capability : found.toUpper().split(' '))
        if (!capability.isEmpty())
            m_capabilities << capability;
    return true;
}

// The certificate is checked against the configured host name. If the handshake does not finish, a
// problem the sslErrors handler recorded gives the Untrusted message with the fingerprint the user
// may choose to trust; any other failure is Unreachable. The problem is cleared first so one from
// an earlier handshake does not count.
void ImapConnection::secure()
{
    m_trustProblem.clear();
    m_socket->setPeerVerifyName(m_settings.host);
    m_socket->startClientEncryption();
    const Wait wait = waitUntil([&] { return m_socket->isEncrypted(); }, m_stop, m_limits.answerMs);
    if (wait == Wait::Done)
        return;
    m_socket->abort();
    if (!m_trustProblem.isEmpty()) {
        const QString fingerprint = ImapSettings::formatFingerprint(m_peerFingerprint);
        throw ImapFailure(Kind::Untrusted, AccountTexts::untrustedCertificate(
                                               m_settings.serverName(), m_trustProblem, fingerprint,
                                               m_settings.settingsFile));
    }
    throw ImapFailure(Kind::Unreachable,
                      QStringLiteral("Parcelwick could not make a secure connection to %1 (%2). "
                                     "Nothing was sent.")
                          .arg(m_settings.serverName(), socketReason(*m_socket)));
}

// Each open starts from a new socket, reader and capability set, so a connection can be opened
// again after a loss.
void ImapConnection::open()
{
    m_socket = std::make_unique<QSslSocket>();
    m_reader = ImapReplyReader(m_limits.reader);
    m_capabilities.clear();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::SecureProtocols);
    m_socket->setSslConfiguration(tls);
    // Runs during the handshake. A certificate whose SHA-256 digest equals the configured
    // fingerprint has all its errors ignored, so the handshake goes on; with no fingerprint set,
    // this never happens. Otherwise the distinct error texts are joined with "; " for secure() to
    // report.
    QObject::connect(m_socket.get(), &QSslSocket::sslErrors, m_socket.get(),
                     [this](const QList<QSslError>& errors) {
                         const QSslCertificate certificate = m_socket->peerCertificate();
                         m_peerFingerprint = certificate.digest(QCryptographicHash::Sha256);
                         if (!m_settings.trustedFingerprint.isEmpty() && !certificate.isNull() &&
                             m_peerFingerprint == m_settings.trustedFingerprint) {
                             m_socket->ignoreSslErrors(errors);
                             return;
                         }
                         QStringList reasons;
                         for (const QSslError& error : errors)
                             reasons << error.errorString();
                         reasons.removeDuplicates();
                         m_trustProblem = reasons.join(QStringLiteral("; "));
                     });
    // What the server says between commands (while a box asks for the password, say) is
    // read as it comes, within the reader's bounds; past one the connection ends.
    QObject::connect(m_socket.get(), &QIODevice::readyRead, m_socket.get(), [this] {
        ImapWait::takeArrived(*m_socket, m_reader);
        QSslSocket* socket = m_socket.get();
        if (m_reader.failed())
            QMetaObject::invokeMethod(
                socket, [socket] { socket->abort(); }, Qt::QueuedConnection);
    });

    const QString where = m_settings.serverName();
    m_socket->connectToHost(m_settings.host, m_settings.port);
    if (waitUntil([&] { return m_socket->state() == QAbstractSocket::ConnectedState; }, m_stop,
                  m_limits.answerMs) != Wait::Done) {
        const QString reason = m_socket->error() == QAbstractSocket::UnknownSocketError
                                   ? QStringLiteral("no answer")
                                   : socketReason(*m_socket);
        m_socket->abort();
        throw ImapFailure(Kind::Unreachable,
                          QStringLiteral("Parcelwick could not connect to %1 (%2). Check "
                                         "ImapServer and ImapSecurity, and that this computer "
                                         "is online.")
                              .arg(where, reason));
    }
    // Implicit TLS encrypts before the greeting; with STARTTLS the greeting is read in plain text
    // first.
    if (m_settings.security == ImapSettings::Security::Tls)
        secure();

    const QByteArray greeting = readGreeting();
    const QByteArray upper = greeting.toUpper();
    // Any other greeting, such as a BYE, ends the open, and at most 2000 bytes of it are shown.
    if (!upper.startsWith("* OK") && !upper.startsWith("* PREAUTH")) {
        m_socket->abort();
        throw ImapFailure(
            Kind::Unreachable,
            QStringLiteral("%1 did not greet as an IMAP server does (%2).")
                .arg(where, ShownText::fromOutside(QString::fromUtf8(greeting.left(2000)))));
    }
    // mid(5) skips "* OK " so that a "[CAPABILITY …]" code right after it is seen.
    readCapabilities({}, greeting.mid(5));

    if (m_settings.security == ImapSettings::Security::StartTls) {
        // When the greeting named no capabilities, they are asked for so that STARTTLS can be
        // looked for. A server without STARTTLS gets no command, and the empty Reply leaves the
        // message without a quoted answer.
        if (m_capabilities.isEmpty())
            readCapabilities(command("CAPABILITY").untagged, {});
        const Reply reply = hasCapability("STARTTLS") ? command("STARTTLS") : Reply{};
        if (!reply.ok()) {
            m_socket->abort();
            throw ImapFailure(
                Kind::Unreachable,
                QStringLiteral("%1 does not offer STARTTLS%2, so Parcelwick did not log in: it "
                               "never sends a password unencrypted. Nothing was sent. Try "
                               "ImapSecurity=tls (port 993).")
                    .arg(where, reply.text.isEmpty() ? QString()
                                                     : QStringLiteral(" (it answered: %1)")
                                                           .arg(ShownText::fromOutside(
                                                               QString::fromUtf8(reply.text)))));
        }
        // Anything the server sent before the encryption began is not trusted.
        m_reader.clear();
        // The capabilities learnt before encryption are dropped along with the reader's contents;
        // the full set is asked for again below over the encrypted channel.
        m_capabilities.clear();
        secure();
    }
    // Asked for again in every case, so the set that later commands rely on comes from the
    // encrypted session.
    const Reply capabilities = command("CAPABILITY");
    readCapabilities(capabilities.untagged, capabilities.text);
}

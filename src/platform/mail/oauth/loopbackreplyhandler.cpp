/*
 * Serves the one HTTP request the browser makes after the sign-in. Each accepted socket is peeked
 * at until its header is complete, within a size and a time cap. Only a GET of "/" is examined,
 * and its query decides the reply. A wrong state or a later callback gets 400 and changes nothing.
 * A callback with the state but no code is noted for answerWithoutSignIn and also gets 400. The
 * first callback with both state and code closes the server, gets 200 and is handed on through
 * callbackReceived. Every reply is a small HTML page, after which the socket disconnects and
 * deletes itself.
 */
#include "loopbackreplyhandler.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace {
// At most 8 KiB of request head, and ten seconds per connection counted from its acceptance.
constexpr qint64 LargestRequest = 8 * 1024;
constexpr int RequestTimeMs = 10000;
// The longest error code shown; the codes of RFC 6749 are single words far shorter.
constexpr qsizetype LongestErrorCode = 40;

// An error code as RFC 6749 spells them ("access_denied"): letters, digits, "_", "-" and
// "." only, so that no sentence of a stranger's can pass for one.
bool isPlainErrorCode(const QString& code)
{
    // Non-ASCII letters and digits fail as well: "access_denied" passes, while "accès" or any text
    // with a space does not.
    if (code.isEmpty() || code.size() > LongestErrorCode)
        return false;
    for (const QChar c : code) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_') &&
            c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// The values of a query in application/x-www-form-urlencoded form: "+" is a space.
QVariantMap formValues(const QByteArray& query)
{
    QVariantMap values;
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // A pair without a name or without "=" is skipped, so "a=1&=2&b" yields only a. A repeated
        // name keeps its last value, because insert replaces.
        if (equals <= 0)
            continue;
        // "+" becomes a space before percent-decoding, so "%2B" still decodes to a literal "+".
        auto decoded = [](QByteArray text) {
            return QUrl::fromPercentEncoding(text.replace('+', ' '));
        };
        values.insert(decoded(pair.left(equals)), decoded(pair.mid(equals + 1)));
    }
    return values;
}
} // namespace

LoopbackReplyHandler::LoopbackReplyHandler(QObject* parent) : QOAuthOobReplyHandler(parent)
{
    // Port 0 lets the system pick a free port. If listening fails, isListening() is false and
    // signIn gives up before opening the browser.
    m_server.listen(QHostAddress::LocalHost, 0);
    m_callback = QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Takes every pending connection, since one newConnection signal can stand for several.
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            take(socket);
    });
}

void LoopbackReplyHandler::take(QTcpSocket* socket)
{
    // The socket deletes itself once it disconnects. The abort timer is its child and dies with
    // it, and after ten seconds it ends a connection that never finished its header.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    QTimer::singleShot(RequestTimeMs, socket, [socket] { socket->abort(); });
    // Data may already be buffered when the connection is taken, so it is read once without
    // waiting for readyRead.
    read(socket);
}

void LoopbackReplyHandler::read(QTcpSocket* socket)
{
    // peek leaves the bytes in the socket, so a header split across packets is examined whole on
    // the next readyRead. 8 KiB without a blank line ends the connection.
    const QByteArray head = socket->peek(LargestRequest);
    if (!head.contains("\r\n\r\n")) {
        if (head.size() >= LargestRequest)
            socket->abort();
        return;
    }
    // Once the header is complete, the rest is discarded and readyRead is dropped, so a second
    // request on the same connection is never seen.
    socket->readAll();
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // "GET /?code=…&state=… HTTP/1.1"
    const QByteArrayList request = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = request.value(1);
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);
    // Anything but a three-word GET line for "/" itself, such as /favicon.ico, gets 404 without
    // the state being looked at.
    if (request.size() != 3 || request.at(0) != "GET" || path != "/") {
        answer(socket, "404 Not Found", QString());
        return;
    }
    const QVariantMap values = formValues(question < 0 ? QByteArray() : target.mid(question + 1));
    // After the first good callback, or while no state is set, every callback is ignored, as is
    // one whose state differs.
    if (m_answered || m_state.isEmpty() ||
        values.value(QStringLiteral("state")).toString() != m_state) {
        answer(socket, "400 Bad Request", IgnoredText);
        return;
    }
    // An error, or a missing or empty code, is noted but leaves the listener open, so the person
    // can try again in the same browser.
    if (values.contains(QStringLiteral("error")) ||
        values.value(QStringLiteral("code")).toString().isEmpty()) {
        noteAnswerWithoutCode(values);
        answer(socket, "400 Bad Request", RefusedText);
        return;
    }
    // Marked answered and closed before the signal, so nothing more is accepted whatever the flow
    // does with the values.
    m_answered = true;
    m_server.close();
    answer(socket, "200 OK", SignedInText);
    Q_EMIT callbackReceived(values);
}

void LoopbackReplyHandler::noteAnswerWithoutCode(const QVariantMap& values)
{
    m_withoutCode = true;
    // Each codeless callback overwrites the one before. m_error stays true even when the code is
    // too odd to keep.
    m_error = values.contains(QStringLiteral("error"));
    const QString code = values.value(QStringLiteral("error")).toString();
    m_errorCode = isPlainErrorCode(code) ? code : QString();
}

QString LoopbackReplyHandler::answerWithoutSignIn() const
{
    if (!m_withoutCode)
        return {};
    if (!m_error)
        return QStringLiteral("The browser answered without a sign-in.");
    if (m_errorCode.isEmpty())
        return QStringLiteral("The browser answered with an error instead of a sign-in.");
    return QStringLiteral("The browser answered with the error \"%1\" instead of a sign-in.")
        .arg(m_errorCode);
}

void LoopbackReplyHandler::answer(QTcpSocket* socket, const QByteArray& status, const QString& text)
{
    // The text is HTML-escaped, so the fixed texts appear exactly as written.
    const QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"
                            "Parcelwick</title></head><body><p>" +
                            text.toHtmlEscaped().toUtf8() + "</p></body></html>";
    // Content-Length counts the page's UTF-8 bytes. disconnectFromHost closes the connection after
    // the pending write is sent.
    socket->write("HTTP/1.1 " + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    socket->disconnectFromHost();
}

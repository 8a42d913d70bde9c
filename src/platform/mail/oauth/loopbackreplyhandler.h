#pragma once

#include <QOAuthOobReplyHandler>
#include <QTcpServer>

class QTcpSocket;

// Where the browser comes back to this program after the sign-in (RFC 8252, 7.3): a
// listener on 127.0.0.1 at a port the system picks. It answers a GET of its own path
// only, reads at most a few kilobytes from a connection and gives it ten seconds; a
// callback without the sign-in's state is told so and changes nothing. The state is on
// the browser's command line, where any local user can read it: a callback with the
// state but without a code (an error, or nothing at all) is no sign-in either. It does
// not end the listening, and what it says is not the identity service's word: only a
// plain error code is kept, for the person to hear of. The first callback with the state
// and a code is handed to the flow and answered with a page that sends the person back
// to Parcelwick, after which nothing more is listened for. (Qt 6.4's
// QOAuthHttpServerReplyHandler answers any path, any state and any number of times.)
// The token endpoint's answers are read by TokenAnswer, from their body.
class LoopbackReplyHandler : public QOAuthOobReplyHandler
{
public:
    explicit LoopbackReplyHandler(QObject* parent = nullptr);

    bool isListening() const { return m_server.isListening(); }
    // http://127.0.0.1:PORT/: the address itself, so no name lookup can lead elsewhere.
    // It stays the same after the listener has closed, for the token request.
    QString callback() const override { return m_callback; }
    void expectState(const QString& state) { m_state = state; }
    // For the person, when the sign-in ends without one: what the browser answered
    // instead of a sign-in ("The browser answered with the error "access_denied" instead
    // of a sign-in."), or "" when no such answer came.
    QString answerWithoutSignIn() const;

    static inline const QString SignedInText =
        QStringLiteral("You are signed in. You can close this tab and go back to Parcelwick.");
    static inline const QString RefusedText = QStringLiteral(
        "The sign-in was not completed. Parcelwick is still waiting for it: sign in again, or "
        "press Cancel in Parcelwick.");
    static inline const QString IgnoredText = QStringLiteral(
        "This answer does not belong to the sign-in Parcelwick is waiting for, and was ignored.");

private:
    void take(QTcpSocket* socket);
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& status, const QString& text);
    void noteAnswerWithoutCode(const QVariantMap& values);

    QTcpServer m_server;
    QString m_callback;
    QString m_state;
    bool m_answered = false;
    // Of the last callback with the state and without a code: whether it named an error,
    // and the error code when it is a plain one.
    bool m_withoutCode = false;
    bool m_error = false;
    QString m_errorCode;
};

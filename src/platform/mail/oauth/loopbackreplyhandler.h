#pragma once

#include <QOAuthHttpServerReplyHandler>

// Where the browser comes back to this program after the sign-in (RFC 8252, 7.3): a
// listener on 127.0.0.1 at a port the system picks. Only the callback path is answered;
// a request there that does not carry the sign-in's state is told so and changes
// nothing, and the first that does is answered with a page that sends the person back
// to Parcelwick, after which nothing more is listened for.
class LoopbackReplyHandler : public QOAuthHttpServerReplyHandler
{
public:
    explicit LoopbackReplyHandler(QObject* parent = nullptr);

    // http://127.0.0.1:PORT/: the address itself, so no name lookup can lead elsewhere.
    QString callback() const override;
    void expectState(const QString& state) { m_state = state; }
    // Whether the callback now being handled is the sign-in's own: what the flow makes of
    // any other counts for nothing.
    bool handlingExpected() const { return m_handlingExpected; }
    // True once the sign-in's own callback came.
    bool answered() const { return m_answered; }

    static inline const QString SignedInText =
        QStringLiteral("You are signed in. You can close this tab and go back to Parcelwick.");
    static inline const QString RefusedText = QStringLiteral(
        "The sign-in was not completed. You can close this tab and go back to Parcelwick.");
    static inline const QString IgnoredText = QStringLiteral(
        "This answer does not belong to the sign-in Parcelwick is waiting for, and was ignored.");

private:
    void look(const QVariantMap& values);

    QString m_state;
    bool m_handlingExpected = false;
    bool m_answered = false;
};

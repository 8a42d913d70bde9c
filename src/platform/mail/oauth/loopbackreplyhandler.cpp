#include "loopbackreplyhandler.h"

#include <QUrl>

LoopbackReplyHandler::LoopbackReplyHandler(QObject* parent)
    : QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, parent)
{
    // Connected before the flow's own connection, so it runs first and sets the page the
    // listener sends once every receiver has seen the values.
    connect(this, &QAbstractOAuthReplyHandler::callbackReceived, this, &LoopbackReplyHandler::look);
}

QString LoopbackReplyHandler::callback() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    url.setPath(callbackPath());
    return url.toString(QUrl::FullyEncoded);
}

void LoopbackReplyHandler::look(const QVariantMap& values)
{
    m_handlingExpected = !m_answered && !m_state.isEmpty() &&
                         values.value(QStringLiteral("state")).toString() == m_state;
    if (!m_handlingExpected) {
        setCallbackText(IgnoredText);
        return;
    }
    m_answered = true;
    setCallbackText(values.contains(QStringLiteral("error")) ? RefusedText : SignedInText);
    // This request still gets its page; no further one is taken.
    close();
}

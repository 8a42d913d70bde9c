#include "browsersignin.h"

#include "dialogs.h"
#include "limitednetworkaccess.h"
#include "loopbackreplyhandler.h"
#include "pkce.h"
#include "randomtext.h"
#include "showntext.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthOobReplyHandler>
#include <QPromise>
#include <QTimer>

namespace {
using Result = BrowserSignIn::Result;
using Outcome = Result::Outcome;

// The flow of one exchange and the first word on how it ended: granted by the flow,
// refused or failed as the token endpoint's answer says, or ended from outside.
class Exchange
{
public:
    Exchange(const OAuthProvider& provider, std::chrono::milliseconds requestLimit)
        : m_network(requestLimit), m_flow(&m_network)
    {
        m_flow.setAuthorizationUrl(provider.authorizeUrl);
        m_flow.setAccessTokenUrl(provider.tokenUrl);
        m_flow.setClientIdentifier(provider.clientId);
        if (!provider.clientSecret.isEmpty())
            m_flow.setClientIdentifierSharedKey(provider.clientSecret);
        m_flow.setScope(provider.scope);
        m_promise.start();
        QObject::connect(&m_flow, &QAbstractOAuth::granted, [this] { end(Outcome::Granted); });
        QObject::connect(&m_network, &LimitedNetworkAccess::refused,
                         [this](const QString& words) { end(Outcome::Refused, words); });
        QObject::connect(&m_network, &LimitedNetworkAccess::failed,
                         [this](const QString& words) { end(Outcome::Unreachable, words); });
    }

    QOAuth2AuthorizationCodeFlow& flow() { return m_flow; }
    QFuture<void> future() { return m_promise.future(); }
    const Result& result() const { return m_result; }
    bool ended() const { return m_ended; }

    void end(Outcome outcome, const QString& words = {})
    {
        if (m_ended)
            return;
        m_ended = true;
        m_result.outcome = outcome;
        m_result.words = words;
        if (outcome == Outcome::Granted) {
            m_result.accessToken = m_flow.token();
            m_result.refreshToken = m_flow.refreshToken();
            m_result.expiresAt = m_flow.expirationAt();
        }
        m_promise.finish();
    }

    // Ends the exchange with outcome when it has not ended after limit.
    void endAfter(std::chrono::milliseconds limit, Outcome outcome, const QString& words = {})
    {
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout,
                         [this, outcome, words] { end(outcome, words); });
        m_deadline.start(limit);
    }

    // Runs the event loop until the exchange ends.
    void wait()
    {
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future());
        if (!m_ended)
            loop.exec();
    }

private:
    LimitedNetworkAccess m_network;
    QOAuth2AuthorizationCodeFlow m_flow;
    QPromise<void> m_promise;
    QTimer m_deadline;
    Result m_result;
    bool m_ended = false;
};
} // namespace

BrowserSignIn::BrowserSignIn(OAuthProvider provider, Limits limits)
    : m_provider(std::move(provider)), m_limits(limits)
{
}

BrowserSignIn::Result BrowserSignIn::signIn(const OpenBrowser& openBrowser, Dialogs& dialogs,
                                            const QString& boxText)
{
    Exchange exchange(m_provider, m_limits.request);
    LoopbackReplyHandler listener;
    if (!listener.isListening())
        return Result::ended(Outcome::NoBrowser,
                             QStringLiteral("nothing could listen for its answer on 127.0.0.1"));
    QOAuth2AuthorizationCodeFlow& flow = exchange.flow();
    flow.setReplyHandler(&listener);
    const QString state = QString::fromLatin1(randomText(24));
    flow.setState(state);
    listener.expectState(state);
    const Pkce pkce;
    pkce.attachTo(flow);

    QObject::connect(&flow, &QAbstractOAuth::authorizeWithBrowser, [&](const QUrl& url) {
        if (!openBrowser(url))
            exchange.end(Outcome::NoBrowser, QStringLiteral("no browser could be opened"));
    });
    exchange.endAfter(m_limits.browser, Outcome::TimedOut);
    flow.grant();
    if (!exchange.ended() && !dialogs.waitWithCancel(boxText, exchange.future()))
        exchange.end(Outcome::Cancelled);
    Result result = exchange.result();
    // A refusal in the browser comes back without a code: the listener goes on waiting,
    // and the person hears of it once the wait ends.
    if (result.outcome == Outcome::Cancelled || result.outcome == Outcome::TimedOut)
        result.words = listener.answerWithoutSignIn();
    return result;
}

BrowserSignIn::Result BrowserSignIn::refresh(const QString& refreshToken)
{
    Exchange exchange(m_provider, m_limits.request);
    // Reads the token endpoint's answer for the flow.
    QOAuthOobReplyHandler reader;
    exchange.flow().setReplyHandler(&reader);
    exchange.flow().setRefreshToken(refreshToken);
    exchange.endAfter(m_limits.request + std::chrono::seconds(1), Outcome::Unreachable,
                      QStringLiteral("no answer came in time"));
    exchange.flow().refreshAccessToken();
    exchange.wait();
    return exchange.result();
}

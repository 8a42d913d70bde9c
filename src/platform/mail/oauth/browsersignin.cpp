/*
 * Runs the two exchanges of BrowserSignIn: a sign-in through the browser, and a refresh sent as a
 * plain form post. Each one builds an Exchange, whose LimitedNetworkAccess reads the token
 * endpoint's answer and reports it as granted, refused or failed. Exchange turns the first report,
 * deadline, missing browser or Cancel into the Result and ignores anything that comes later. Its
 * promise finishes at that moment, which ends the dialog's wait in signIn and the event loop in
 * refresh.
 */
#include "browsersignin.h"

#include "dialogs.h"
#include "librarylogging.h"
#include "limitednetworkaccess.h"
#include "loopbackreplyhandler.h"
#include "pkce.h"
#include "randomtext.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QPromise>
#include <QTimer>

namespace {
using Result = BrowserSignIn::Result;
using Outcome = Result::Outcome;

// The flow of one exchange and the first word on how it ended: granted, refused or
// failed as the token endpoint's answer says, or ended from outside.
class Exchange
{
public:
    // m_network is declared before m_flow, so it is already built when the flow is handed its
    // address. The promise starts here, so future() can be waited on from the first call.
    Exchange(const OAuthProvider& provider, std::chrono::milliseconds requestLimit)
        : m_network(requestLimit), m_flow(&m_network)
    {
        m_flow.setAuthorizationUrl(provider.authorizeUrl);
        m_flow.setAccessTokenUrl(provider.tokenUrl);
        m_flow.setClientIdentifier(provider.clientId);
        // A shared key is set only for providers configured with a secret.
        if (!provider.clientSecret.isEmpty())
            m_flow.setClientIdentifierSharedKey(provider.clientSecret);
        m_flow.setScope(provider.scope);
        m_promise.start();
        QObject::connect(&m_network, &LimitedNetworkAccess::granted,
                         [this](const TokenAnswer& answer) { grant(answer); });
        QObject::connect(&m_network, &LimitedNetworkAccess::refused,
                         [this](const QString& words) { end(Outcome::Refused, words); });
        QObject::connect(&m_network, &LimitedNetworkAccess::failed,
                         [this](const QString& words) { end(Outcome::Unreachable, words); });
        // Once the token endpoint is asked, the request's own limit holds.
        QObject::connect(&m_network, &LimitedNetworkAccess::asking, [this] { m_deadline.stop(); });
    }

    QOAuth2AuthorizationCodeFlow& flow() { return m_flow; }
    LimitedNetworkAccess& network() { return m_network; }
    QFuture<void> future() { return m_promise.future(); }
    const Result& result() const { return m_result; }
    bool ended() const { return m_ended; }

    // Only the first call counts. A later grant, refusal, deadline or Cancel is dropped, so the
    // Result keeps whatever ended the exchange first. Finishing the promise is what wakes wait()
    // and the dialog's wait.
    void end(Outcome outcome, const QString& words = {})
    {
        if (m_ended)
            return;
        m_ended = true;
        m_result.outcome = outcome;
        m_result.words = words;
        m_promise.finish();
    }

    // A grant that arrives after the exchange ended, for instance after Cancel, is dropped, and
    // its tokens are never kept. An expiresIn of 3600 gives an expiresAt one hour after the answer
    // was read; without one, expiresAt stays invalid.
    void grant(const TokenAnswer& answer)
    {
        if (m_ended)
            return;
        m_result.accessToken = answer.accessToken;
        m_result.refreshToken = answer.refreshToken;
        if (answer.expiresIn)
            m_result.expiresAt = QDateTime::currentDateTimeUtc().addSecs(*answer.expiresIn);
        m_result.account = answer.account;
        end(Outcome::Granted);
    }

    // Ends the exchange with outcome when it has not ended after limit.
    void endAfter(std::chrono::milliseconds limit, Outcome outcome, const QString& words = {})
    {
        // The asking connection in the constructor stops this timer, so once the token request is
        // sent only the request's own limit applies.
        m_deadline.setSingleShot(true);
        QObject::connect(&m_deadline, &QTimer::timeout,
                         [this, outcome, words] { end(outcome, words); });
        m_deadline.start(limit);
    }

    // Runs the event loop until the exchange ends.
    void wait()
    {
        // An exchange that ended before wait() was called returns here without entering the loop.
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

// Silences the network libraries' logging before any exchange can run, so a token answer they fail
// to understand is never printed.
BrowserSignIn::BrowserSignIn(OAuthProvider provider, Limits limits)
    : m_provider(std::move(provider)), m_limits(limits)
{
    LibraryLogging::keepQuiet();
}

BrowserSignIn::Result BrowserSignIn::signIn(const OpenBrowser& openBrowser, Dialogs& dialogs,
                                            const QString& boxText)
{
    Exchange exchange(m_provider, m_limits.request);
    LoopbackReplyHandler listener;
    // With nothing listening there is no callback address, so the sign-in ends before any browser
    // opens.
    if (!listener.isListening())
        return Result::ended(Outcome::NoBrowser,
                             QStringLiteral("nothing could listen for its answer on 127.0.0.1"));
    QOAuth2AuthorizationCodeFlow& flow = exchange.flow();
    flow.setReplyHandler(&listener);
    // A fresh random state for each sign-in goes both to the flow and to the listener, and the
    // listener ignores callbacks that lack it.
    const QString state = QString::fromLatin1(randomText(24));
    flow.setState(state);
    listener.expectState(state);
    // pkce lives until signIn returns, which is past the whole wait below.
    const Pkce pkce;
    pkce.attachTo(flow);

    // Captures exchange by reference, which is sound because the connection belongs to the flow
    // that exchange owns. If openBrowser returns false, the sign-in ends as NoBrowser.
    QObject::connect(&flow, &QAbstractOAuth::authorizeWithBrowser, [&](const QUrl& url) {
        if (!openBrowser(url))
            exchange.end(Outcome::NoBrowser, QStringLiteral("no browser could be opened"));
    });
    // The browser deadline is armed before grant(), and the asking signal stops it once the code
    // is being exchanged.
    exchange.endAfter(m_limits.browser, Outcome::TimedOut);
    flow.grant();
    // grant() can already have ended the exchange (no browser opened), and then the dialog is
    // skipped. A false result from the wait is taken as Cancel, but end() ignores it when the
    // exchange had already ended.
    if (!exchange.ended() && !dialogs.waitWithCancel(boxText, exchange.future()))
        exchange.end(Outcome::Cancelled);
    // Copied out so that words can be replaced for Cancelled or TimedOut. It is replaced with the
    // listener's report, which is empty when no codeless callback came.
    Result result = exchange.result();
    // A refusal in the browser comes back without a code: the listener goes on waiting,
    // and the person hears of it once the wait ends.
    if (result.outcome == Outcome::Cancelled || result.outcome == Outcome::TimedOut)
        result.words = listener.answerWithoutSignIn();
    return result;
}

// Posts the refresh form directly through the exchange's network manager, without the flow. The
// browser deadline is never armed, so only the request limit bounds the wait.
BrowserSignIn::Result BrowserSignIn::refresh(const QString& refreshToken)
{
    Exchange exchange(m_provider, m_limits.request);
    QList<std::pair<QByteArray, QString>> fields{{"grant_type", QStringLiteral("refresh_token")},
                                                 {"refresh_token", refreshToken},
                                                 {"client_id", m_provider.clientId}};
    if (!m_provider.clientSecret.isEmpty())
        fields.append({"client_secret", m_provider.clientSecret});
    // The scope granted, which Microsoft wants named again.
    if (!m_provider.scope.isEmpty())
        fields.append({"scope", m_provider.scope});
    QByteArray form;
    for (const auto& [name, value] : fields)
        form += (form.isEmpty() ? "" : "&") + name + '=' + QUrl::toPercentEncoding(value);
    QNetworkRequest request(m_provider.tokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    exchange.network().post(request, form);
    // Runs a local event loop until the service grants, refuses or fails, or the request limit
    // passes.
    exchange.wait();
    return exchange.result();
}

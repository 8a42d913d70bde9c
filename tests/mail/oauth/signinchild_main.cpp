// One sign-in through the program's own sign-in code, in a process of its own, so that
// the tests see everything it writes to standard output and standard error.
//
// parcelwick_test_signin signin|refresh
//
// The identity service is the tests' authorization server: PARCELWICK_TEST_AUTHORIZE_URL,
// PARCELWICK_TEST_TOKEN_URL, PARCELWICK_TEST_CLIENT_SECRET (may be empty) and
// PARCELWICK_TEST_REQUEST_MS, the limit of a request to the token endpoint. "signin"
// plays the person at the browser, who allows; "refresh" reads the refresh token from
// the first line of standard input. The one line printed says how it ended, and for a
// granted sign-in the SHA-256 of the access token instead of the token.

#include "authorizationserver.h"
#include "dialogs.h"
#include "oauth/browsersignin.h"

#include <cstdio>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>

namespace {
using Outcome = BrowserSignIn::Result::Outcome;

// Waits for the sign-in as the box with Cancel would, without a box.
class WaitingDialogs : public Dialogs
{
public:
    void plainMessage(const QString&) override {}
    bool askYesNo(const QString&) override { return false; }
    Answer askYesNoCancel(const QString&) override { return Answer::Cancel; }
    int chooseButton(const QString&, const QStringList&, int) override { return -1; }
    QString inputBox(const QString&, const QString&) override { return {}; }
    void applicationError(const QString&) override {}
    bool waitWithCancel(const QString&, const QFuture<void>& done) override
    {
        QEventLoop loop;
        QFutureWatcher<void> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(done);
        if (!done.isFinished())
            loop.exec();
        return true;
    }
};

// The person at the browser: allows on the sign-in page, and the browser follows the
// redirect back to the program.
class AllowingBrowser
{
public:
    bool open(const QUrl& url)
    {
        m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* decided = m_network.post(request, "decision=allow");
        QObject::connect(decided, &QNetworkReply::finished, [this, decided] {
            const QUrl back = decided->header(QNetworkRequest::LocationHeader).toUrl();
            if (back.isValid())
                m_network.get(QNetworkRequest(back));
        });
        return true;
    }

private:
    QNetworkAccessManager m_network;
};

QString outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Granted:
        return QStringLiteral("Granted");
    case Outcome::Refused:
        return QStringLiteral("Refused");
    case Outcome::Cancelled:
        return QStringLiteral("Cancelled");
    case Outcome::TimedOut:
        return QStringLiteral("TimedOut");
    case Outcome::Unreachable:
        return QStringLiteral("Unreachable");
    case Outcome::NoBrowser:
        return QStringLiteral("NoBrowser");
    }
    return {};
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Shows that what Qt logs reaches the standard error the tests read.
    qWarning("signin child: started");
    OAuthProvider provider;
    provider.name = QStringLiteral("127.0.0.1");
    provider.authorizeUrl = QUrl(qEnvironmentVariable("PARCELWICK_TEST_AUTHORIZE_URL"));
    provider.tokenUrl = QUrl(qEnvironmentVariable("PARCELWICK_TEST_TOKEN_URL"));
    provider.scope = QStringLiteral("imap");
    provider.clientId = AuthorizationServer::ClientId;
    provider.clientSecret = qEnvironmentVariable("PARCELWICK_TEST_CLIENT_SECRET");
    BrowserSignIn::Limits limits;
    limits.browser = std::chrono::seconds(60);
    limits.request =
        std::chrono::milliseconds(qEnvironmentVariableIntValue("PARCELWICK_TEST_REQUEST_MS"));
    BrowserSignIn signIn(provider, limits);

    BrowserSignIn::Result result;
    if (app.arguments().value(1) == QLatin1String("refresh")) {
        result = signIn.refresh(QTextStream(stdin).readLine());
    } else {
        AllowingBrowser browser;
        WaitingDialogs dialogs;
        result = signIn.signIn([&](const QUrl& url) { return browser.open(url); }, dialogs,
                               QStringLiteral("Sign in"));
    }
    QString line = outcomeName(result.outcome) + QStringLiteral(": ") + result.words;
    if (result.granted())
        line += QStringLiteral("access token SHA-256 ") +
                QString::fromLatin1(QCryptographicHash::hash(result.accessToken.toUtf8(),
                                                             QCryptographicHash::Sha256)
                                        .toHex()) +
                QStringLiteral(", account ") +
                (result.account.isEmpty() ? QStringLiteral("not said") : result.account);
    std::printf("%s\n", qPrintable(line));
    return 0;
}

#pragma once

#include "oauthprovider.h"

#include <chrono>
#include <functional>
#include <QDateTime>
#include <QString>
#include <QUrl>

class Dialogs;

// One exchange with an identity service: a sign-in in the system browser through Qt
// Network Authorization's authorization code flow (PKCE, a fresh state, the answer to a
// loopback listener), or a refresh of the access token without a browser. The token
// endpoint's answers are read by LimitedNetworkAccess, never by the flow.
class BrowserSignIn
{
public:
    struct Limits
    {
        // For the person to sign in: a closed browser sends nothing back.
        std::chrono::milliseconds browser = std::chrono::minutes(5);
        // For one request to the token endpoint, however its answer trickles.
        std::chrono::milliseconds request = std::chrono::seconds(30);
    };

    struct Result
    {
        enum class Outcome
        {
            Granted,
            Refused,     // the service refused (words says why)
            Cancelled,   // Cancel in the box
            TimedOut,    // no sign-in came back from the browser in time
            Unreachable, // no usable answer from the service (words says why)
            NoBrowser    // the sign-in could not start (words says why)
        };
        Outcome outcome = Outcome::Unreachable;
        // Why it ended; after Cancel or the time limit, what the browser answered instead
        // of a sign-in (a refusal on the sign-in page), if anything.
        QString words;
        QString accessToken;
        QString refreshToken; // empty when the service handed out none
        QDateTime expiresAt;  // invalid when the service did not say
        QString account;      // who signed in, when the service said; empty otherwise
        bool granted() const { return outcome == Outcome::Granted; }
        static Result ended(Outcome outcome, const QString& words = {})
        {
            Result result;
            result.outcome = outcome;
            result.words = words;
            return result;
        }
    };

    using OpenBrowser = std::function<bool(const QUrl&)>;

    BrowserSignIn(OAuthProvider provider, Limits limits);

    // Opens the sign-in page with openBrowser and waits for its answer while dialogs
    // shows boxText with Cancel.
    Result signIn(const OpenBrowser& openBrowser, Dialogs& dialogs, const QString& boxText);
    // A new access token for refreshToken, without a browser. The request holds what RFC
    // 6749 section 6 asks for: no redirect address, a client secret only where one is
    // configured.
    Result refresh(const QString& refreshToken);

private:
    OAuthProvider m_provider;
    Limits m_limits;
};

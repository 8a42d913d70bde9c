#pragma once

#include "browsersignin.h"
#include "oauthprovider.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QString>

class Dialogs;
class Keyring;

// The access token of one mail account through a run. The refresh token lives in the
// keyring where the password would, under its own key; the access token only in memory.
// A token is refreshed without a browser while the service takes the refresh token; the
// browser comes back when it refuses it, at most once a run. Without a keyring the
// refresh token is kept for this run only. Every failure is an ImapFailure whose
// message says what happened and that nothing was stored.
class AccountTokens
{
public:
    struct Account
    {
        QString user;        // "ann@example.com"
        QString description; // "ann@example.com on outlook.office365.com"
        QString keyringKey;
    };

    AccountTokens(OAuthProvider provider, BrowserSignIn::Limits limits, Account account,
                  Keyring& keyring, Dialogs* dialogs, BrowserSignIn::OpenBrowser openBrowser);
    // Once it is true, no sign-in starts: the run is stopping.
    void setStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }

    // A token still good for a login: the one held, else a refreshed one, else one from
    // a sign-in through the browser.
    QString forLogin();
    // After the server refused the last token: a new one, or nothing when only a second
    // sign-in through the browser in this run could give one. When no new one can be had,
    // the refresh token is forgotten as by forgetRefused().
    std::optional<QString> afterRefusal();
    // The server refused the tokens of this sign-in for good: its refresh token is
    // removed from the keyring, so the next run signs in through the browser again.
    void forgetRefused();
    // The account the service last said was signed in; empty when it did not say.
    QString signedInAs() const { return m_signedInAs; }

private:
    // Refreshed, else through the browser where it has not been used in this run yet.
    std::optional<QString> renewed(bool afterRefusal = false);
    QString throughBrowser();
    bool fresh() const;
    void take(const BrowserSignIn::Result& result);
    void readKeyring();
    [[noreturn]] void fail(const BrowserSignIn::Result& result) const;
    bool stopping() const { return m_stop && m_stop(); }
    [[noreturn]] void stopped() const;

    OAuthProvider m_provider;
    BrowserSignIn m_signIn;
    Account m_account;
    Keyring& m_keyring;
    Dialogs* m_dialogs;
    BrowserSignIn::OpenBrowser m_openBrowser;
    BrowserSignIn::Limits m_limits;
    std::function<bool()> m_stop;
    bool m_keyringRead = false;
    // "The keyring did not answer within 2 minutes" when it did not.
    QString m_keyringSilence;
    bool m_keyringAvailable = false;
    bool m_browserUsed = false;
    bool m_toldNotKept = false;
    QString m_refreshToken;
    QString m_accessToken;
    QString m_signedInAs;
    QDateTime m_obtainedAt;
    QDateTime m_expiresAt;
};

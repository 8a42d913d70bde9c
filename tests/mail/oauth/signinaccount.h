#pragma once

#include "authorizationserver.h"
#include "dovecotserver.h"
#include "imapwindow.h"

#include <QUrl>

// One mail account that signs in through the browser: the tests' authorization server,
// a Dovecot server that checks every token with it, and the window set to store drafts
// there. Its messages go to the recipients given.
struct SignInAccount
{
    SignInAccount(const TestCertificates& certificates, const QStringList& recipients,
                  DovecotServer::Options options = {},
                  const QByteArray& content = "The minutes of Tuesday.\n");
    // Where something failed to start; empty when all runs.
    QString startError() const;
    quint16 port() const { return dovecot.tlsPort(); }
    // Where the refresh token is kept.
    QString keyringKey() const;
    // The text of the box shown while the browser is open.
    static QString boxText();
    // The sign-in address the window last opened in the browser.
    QUrl lastOpened() const;
    // The logins with an access token that Dovecot's log shows (the tests' reader logs
    // in with the password).
    int tokenLogins() const;
    // The sign-in limits: browserMs for the browser, requestMs for a request to the
    // token endpoint.
    void allowBrowser(int browserMs, int requestMs = 30000);

    AuthorizationServer auth;
    DovecotServer dovecot;
    ImapWindow window;
};

// The stand-in opener's record of the browsers it started (PARCELWICK_TEST_BROWSER_LOG).
namespace BrowserLog {
// The folder, made and named in the environment, with the stand-in first on PATH.
bool setUp(const QString& folder);
int started();
// True once every browser started has ended, within a minute.
bool allEnded();
// The text of the page the last browser ended on.
QString lastPage();
} // namespace BrowserLog

// Everything logged from now on is also kept in lines.
void recordOutput(QByteArrayList* lines);

// What a plain HTTP GET of pathAndQuery from 127.0.0.1:port brings back while the event
// loop runs: the whole answer, empty when the connection was closed without one, or
// nothing when it could not be made.
std::optional<QByteArray> httpGet(quint16 port, const QByteArray& pathAndQuery);
// The same for a request given whole, as it goes over the connection.
std::optional<QByteArray> httpRequest(quint16 port, const QByteArray& request);

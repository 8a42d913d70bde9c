/*
 * Qt Test cases for an OAuth sign-in that sends mail. In each case a SignInAccount (an
 * authorization server, an IMAP server and a window with scripted dialogs) is built, its window is
 * clicked, and the test checks four things: the dialogs shown in order, the events the
 * authorization server recorded, the messages stored as drafts on the IMAP server, and the refresh
 * token kept in the keyring. The helpers in the anonymous namespace read those results, and
 * HoldingRelay sits between the program and the IMAP server to delay one answer. initTestCase
 * prepares the browser log, certificates, home folder and keyring once for all cases, and cleanup
 * checks after each case that no run or browser is left.
 */
#include "currentrun.h"
#include "imap/keyring.h"
#include "oauth/loopbackreplyhandler.h"
#include "secretsearch.h"
#include "signinaccount.h"
#include "tst_oauth.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Parses what readDrafts returns for the account's IMAP server as a JSON array. Text that is not a
// JSON array gives an empty array, so a count of 0 can also mean unreadable output.
QJsonArray drafts(const SignInAccount& account, const TestCertificates& certificates)
{
    return QJsonDocument::fromJson(readDrafts(account.dovecot, certificates)).array();
}

// Builds one entry per "token" event, in the order the server recorded them: the grant type, plus
// a space and the error when the event carries a string error. For example, a refused refresh
// gives "refresh_token invalid_grant".
QStringList grantTypes(const AuthorizationServer& auth)
{
    QStringList types;
    for (const QJsonObject& event : auth.events(QStringLiteral("token")))
        types << event["grant_type"].toString() +
                     (event["error"].isString() ? QLatin1Char(' ') + event["error"].toString()
                                                : QString());
    return types;
}

// Reads the secret stored under the account's keyring key and gives an empty string when none is
// stored. Tests that must tell "nothing stored" apart from an empty value check has_value directly
// instead.
QString keptRefreshToken(const SignInAccount& account)
{
    return Keyring().read(account.keyringKey()).password.value_or(QString());
}

// One run that signs in through the browser and ends with message.
void runThroughBrowser(SignInAccount& account, const QString& message)
{
    ScriptedDialogs& dialogs = account.window.services.dialogs;
    // Clears the expectations and the record of an earlier run on the same account, so the script
    // below describes only this run.
    dialogs.reset();
    dialogs.expectWait(SignInAccount::boxText());
    dialogs.expectMessage(message);
    account.window.click();
    // A failed check here only returns from this helper, so callers test
    // QTest::currentTestFailed() afterwards before going on.
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
}

// Forwards connections to the server. The first answer the server gives once the client
// has sent more than holdAfter bytes (the first message) is held for holdMs, then passed
// on, and that connection ends: between two messages, as the bytes are encrypted.
class HoldingRelay : public QTcpServer
{
public:
    // Port 0 lets the system pick a free port, which tests read through serverPort() and give to
    // the program as its IMAP server.
    HoldingRelay(quint16 target, qint64 holdAfter, int holdMs)
        : m_target(target), m_holdAfter(holdAfter), m_holdMs(holdMs)
    {
        listen(QHostAddress::LocalHost, 0);
        // Drains every pending connection, because one newConnection signal can stand for several
        // accepted clients.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection())
                relay(client);
        });
    }
    // Becomes true once the one delayed answer has been scheduled. Tests read it to confirm that
    // the hold really took place.
    bool held = false;

private:
    void relay(QTcpSocket* client)
    {
        // The socket to the real server is a child of the client socket, so it is deleted together
        // with the client.
        auto* server = new QTcpSocket(client);
        // The byte count is shared by both forwarding lambdas below and freed when the client
        // socket is destroyed.
        auto* sent = new qint64(0);
        connect(client, &QObject::destroyed, [sent] { delete sent; });
        server->connectToHost(QHostAddress::LocalHost, m_target);
        // Waits up to 5 seconds for the real server before any bytes are forwarded.
        server->waitForConnected(5000);
        connect(client, &QTcpSocket::readyRead, server, [=] {
            const QByteArray bytes = client->readAll();
            *sent += bytes.size();
            server->write(bytes);
        });
        connect(server, &QTcpSocket::readyRead, client, [=, this] {
            const QByteArray bytes = server->readAll();
            // Answers pass straight through until the client has sent more than m_holdAfter bytes,
            // and again after the one hold. With the 200000 used below, the answer that arrives
            // after the 300000-byte first message is the one held.
            if (held || *sent <= m_holdAfter) {
                client->write(bytes);
                return;
            }
            // Set before the timer fires, so only this single answer is ever held.
            held = true;
            // After the delay the held bytes are delivered and both sides are closed, so the
            // client must open a new connection for its next message.
            QTimer::singleShot(m_holdMs, client, [=] {
                client->write(bytes);
                client->flush();
                server->abort();
                client->close();
            });
        });
        // Deleting the client also deletes its server socket and, through the destroyed signal,
        // the byte counter.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
    // Port of the real IMAP server that each connection is forwarded to.
    quint16 m_target;
    // Number of bytes the client must have sent before an answer is held.
    qint64 m_holdAfter;
    // How long the held answer waits, in milliseconds.
    int m_holdMs;
};
} // namespace

OAuthSignInTest::OAuthSignInTest() = default;
OAuthSignInTest::~OAuthSignInTest() = default;

void OAuthSignInTest::initTestCase()
{
    // Collects the test's output into m_output for the checks that use it.
    recordOutput(&m_output);
    // The sign-in opens a real browser, so the whole suite stops here if no such executable is
    // found.
    QVERIFY2(!QStandardPaths::findExecutable("chromium").isEmpty(), "chromium is not installed");
    // Appends /usr/sbin to PATH so that programs installed there can be found by the steps below.
    qputenv("PATH", qgetenv("PATH") + ":/usr/sbin");
    QVERIFY(BrowserLog::setUp(m_folder.filePath("browser")));
    // Certificates are made once and shared by every test function; the result is empty when
    // openssl failed.
    m_certificates = trustedCertificates(m_folder.path());
    QVERIFY2(m_certificates, "openssl could not make the test certificates");
    // The tests change the bus's activation environment, so they must run on a session bus of
    // their own.
    QVERIFY2(!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty(), "no private session bus");
    // Gives the tests a home folder of their own, so files written under home land in the test
    // folder.
    useOwnHome(m_folder.filePath("home"));
    // Starts the keyring that every test reads and writes.
    QVERIFY2(startKeyring(), "gnome-keyring is not installed");
}

void OAuthSignInTest::cleanup()
{
    // Runs after each test function: no run may still be under way, or it would spill into the
    // next test.
    QVERIFY(!CurrentRun::underWay());
    // A browser left running would also be counted by the next test's BrowserLog checks.
    QVERIFY2(BrowserLog::allEnded(), "a browser of the test still runs");
}

void OAuthSignInTest::signsInOnceThenWithoutBrowser()
{
    SignInAccount a(*m_certificates, {"Bob Example <bob@example.org>", "carol@example.net"});
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    // The browser count so far, used later to show that both runs together opened only one
    // browser.
    const int browsersBefore = BrowserLog::started();
    ScriptedDialogs& dialogs = a.window.services.dialogs;
    dialogs.expectWait(SignInAccount::boxText());
    // The final message covers the two recipients on the account's port.
    dialogs.expectMessage(where(2, a.port()));
    a.window.click();
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));

    // Exactly one authorization request, using the S256 code challenge and a loopback redirect to
    // 127.0.0.1.
    const QList<QJsonObject> authorized = a.auth.events("authorize");
    QCOMPARE(authorized.size(), 1);
    QCOMPARE(authorized[0]["challenge_method"].toString(), QStringLiteral("S256"));
    QVERIFY(authorized[0]["redirect_uri"].toString().startsWith("http://127.0.0.1:"));
    QVERIFY(BrowserLog::allEnded());
    QVERIFY2(BrowserLog::lastPage().contains(LoopbackReplyHandler::SignedInText),
             qPrintable(BrowserLog::lastPage()));
    // One draft per recipient, in the order the account lists them, so the second goes to carol.
    QJsonArray messages = drafts(a, *m_certificates);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[1].toObject()["to"].toString(), QStringLiteral("carol@example.net"));
    // The token kept in the keyring must be one the authorization server actually issued.
    const QString refreshToken = keptRefreshToken(a);
    QVERIFY(a.auth.tokens().contains(refreshToken));

    // The next run signs in with the kept refresh token, without a browser.
    dialogs.reset();
    dialogs.expectMessage(where(2, a.port()));
    a.window.click();
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
    // Still one authorization in total.
    QCOMPARE(a.auth.events("authorize").size(), 1);
    // Together with the unchanged authorize count, one browser across both runs shows the second
    // run used none.
    QCOMPARE(BrowserLog::started() - browsersBefore, 1);
    QCOMPARE(grantTypes(a.auth), QStringList({"authorization_code", "refresh_token"}));
    // Two runs of two recipients each give four drafts.
    QCOMPARE(drafts(a, *m_certificates).size(), 4);
    // Retries for up to 15 seconds, since the second login may be recorded after the dialogs are
    // done.
    QTRY_COMPARE_WITH_TIMEOUT(a.tokenLogins(), 2, 15000);
    // The service handed out a new refresh token with the new access token.
    QVERIFY(keptRefreshToken(a) != refreshToken);
    QVERIFY(a.auth.tokens().contains(keptRefreshToken(a)));
    // Checks that the window is back in the state it started in after the runs.
    a.window.verifyReset();
}

void OAuthSignInTest::revokedRefreshTokenBringsTheBrowserBackOnce()
{
    SignInAccount a(*m_certificates, {"bob@example.org"});
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    runThroughBrowser(a, where(1, a.port()));
    // Stops when the first run failed, since the token read below would then be meaningless.
    if (QTest::currentTestFailed())
        return;
    const QString revoked = keptRefreshToken(a);
    // Revokes the token on the server only; the keyring still holds it for the next run.
    QVERIFY(a.auth.revoke(revoked));

    // The refresh with the revoked token fails, so this run must open the browser again.
    runThroughBrowser(a, where(1, a.port()));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(a.auth.events("authorize").size(), 2);
    // The refresh was tried once and refused with invalid_grant before the second browser sign-in.
    QCOMPARE(grantTypes(a.auth), QStringList({"authorization_code", "refresh_token invalid_grant",
                                              "authorization_code"}));
    QVERIFY(!keptRefreshToken(a).isEmpty());
    // The new sign-in replaced the revoked token in the keyring.
    QVERIFY(keptRefreshToken(a) != revoked);
    // One recipient and two runs give two drafts.
    QCOMPARE(drafts(a, *m_certificates).size(), 2);
}

void OAuthSignInTest::lockedKeyringSaysTheSignInWasNotRemembered()
{
    SignInAccount a(*m_certificates, {"bob@example.org", "carol@example.net"});
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    // The keyring is locked, and its prompt to unlock it cannot be shown: no one is at
    // this desktop to answer it.
    QCOMPARE(QProcess::execute("dbus-update-activation-environment", {"DISPLAY="}), 0);
    QVERIFY(lockKeyring());
    // Unlocks the keyring when the function is left, even after a failed check returns early.
    const auto unlock = qScopeGuard([] { QVERIFY(unlockKeyring()); });
    ScriptedDialogs& dialogs = a.window.services.dialogs;
    // Both runs must go through the browser, because neither could keep its sign-in.
    for (int run = 1; run <= 2; ++run) {
        dialogs.reset();
        dialogs.expectWait(SignInAccount::boxText());
        // The second dialog's text is checked below by its start and end only, since its middle
        // carries the keyring's own error.
        dialogs.expectMessage({});
        dialogs.expectMessage(where(2, a.port()));
        a.window.click();
        QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
        // Index 1 is the dialog after the wait box, the one saying the sign-in was not remembered.
        const QString said = dialogs.shown().at(1).text;
        QVERIFY2(said.startsWith(QStringLiteral("The sign-in for ann@example.com on localhost:%1 "
                                                "was not remembered: the keyring did not take it (")
                                     .arg(a.port())),
                 qPrintable(said));
        QVERIFY2(said.endsWith("opens the browser again next time."), qPrintable(said));
    }
    // True to its word: the browser each run, said once each.
    QCOMPARE(a.auth.events("authorize").size(), 2);
    // Each of the two runs still stored its two drafts.
    QCOMPARE(drafts(a, *m_certificates).size(), 4);
}

void OAuthSignInTest::shortLivedTokenIsRenewedBeforeTheNextLogin()
{
    // Content of 300000 random bytes makes the first message's upload pass the relay's 200000-byte
    // threshold.
    SignInAccount a(*m_certificates, {"bob@example.org", "carol@example.net"}, {},
                    randomBytes(300000));
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    // Access tokens last 5 seconds, shorter than the relay's 6-second hold.
    a.auth.configure({{"expires_in", 5}});
    // The first message's answer comes 6 seconds late, and then the connection ends: the
    // second message needs a new login, after the token has run out.
    HoldingRelay relay(a.port(), 200000, 6000);
    // Points the program at the relay instead of the IMAP server itself.
    a.window.setMailSetting("ImapServer", QStringLiteral("localhost:%1").arg(relay.serverPort()));
    ScriptedDialogs& dialogs = a.window.services.dialogs;
    dialogs.expectWait(SignInAccount::boxText());
    // The final message names the relay's port, because that is the server the settings now name.
    dialogs.expectMessage(where(2, relay.serverPort()));
    a.window.click();
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
    // Confirms the first message's upload really crossed the threshold.
    QVERIFY(relay.held);
    QCOMPARE(drafts(a, *m_certificates).size(), 2);
    // The second login used the renewed token.
    QTRY_COMPARE_WITH_TIMEOUT(a.tokenLogins(), 2, 15000);
    QCOMPARE(grantTypes(a.auth), QStringList({"authorization_code", "refresh_token"}));
    // Dovecot never saw a token that had run out.
    for (const QJsonObject& introspected : a.auth.events("introspect"))
        QVERIFY(introspected["active"].toBool());
}

void OAuthSignInTest::listenerAnswersOnlyItsOwnCallbackOnce()
{
    SignInAccount a(*m_certificates, {"bob@example.org"});
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    // The page waits until the strangers have knocked; the server then asks the listener
    // once more with the code it was given.
    a.auth.configure({{"answer", "hold"}, {"probe", true}});
    // Each stays empty if the knock never ran, which the checks below catch.
    std::optional<QByteArray> elsewhere, forged, early;
    // Runs while the wait box is shown. It reads this sign-in's state and the listener's port from
    // the URL the browser was given.
    auto knock = [&] {
        const QUrlQuery query(a.lastOpened());
        const QString state = query.queryItemValue("state");
        const quint16 port =
            quint16(QUrl(query.queryItemValue("redirect_uri", QUrl::FullyDecoded)).port());
        // The right state on a wrong path must get a 404.
        elsewhere = httpGet(port, "/elsewhere?code=c0de&state=" + state.toUtf8());
        // A code with a foreign state is ignored rather than ending the sign-in.
        forged = httpGet(port, "/?code=f0rged&state=n0t-the-one");
        // An error with a foreign state is ignored as well.
        early = httpGet(port, "/?error=access_denied&state=n0t-the-one");
        // The "go" flag releases the held page, so the real callback arrives only after the three
        // strangers.
        a.auth.configure({{"answer", "hold"}, {"probe", true}, {"go", true}});
    };
    ScriptedDialogs& dialogs = a.window.services.dialogs;
    dialogs.expectWait(SignInAccount::boxText(), -1, knock);
    dialogs.expectMessage(where(1, a.port()));
    a.window.click();
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));

    QVERIFY(elsewhere.has_value());
    QVERIFY2(elsewhere->startsWith("HTTP/1.1 404 "), elsewhere->constData());
    QVERIFY(forged.has_value());
    QVERIFY2(forged->contains(LoopbackReplyHandler::IgnoredText.toUtf8()), forged->constData());
    QVERIFY(early.has_value());
    QVERIFY2(early->contains(LoopbackReplyHandler::IgnoredText.toUtf8()), early->constData());
    const QList<QJsonObject> probes = a.auth.events("probe");
    // The server's repeat of the real callback was refused: the listener answered its own callback
    // only once.
    QCOMPARE(probes.size(), 1);
    QCOMPARE(probes[0]["outcome"].toString(), QStringLiteral("refused"));
    QVERIFY(BrowserLog::allEnded());
    QVERIFY(BrowserLog::lastPage().contains(LoopbackReplyHandler::SignedInText));
    // One recipient, one draft: none of the strangers' requests changed the outcome.
    QCOMPARE(drafts(a, *m_certificates).size(), 1);
}

void OAuthSignInTest::runEndsBeforeAnythingIsPacked_data()
{
    QTest::addColumn<QJsonObject>("config");
    // A value of 300 or more cancels the wait box after that many milliseconds.
    QTest::addColumn<int>("cancelAfterMs"); // -1: the box waits; -2: no box
    QTest::addColumn<int>("browserMs");
    QTest::addColumn<int>("requestMs");
    QTest::addColumn<bool>("serverDownAfterFirstRun");
    QTest::addColumn<QString>("message"); // %1: the account's port, TOKEN: the token endpoint

    QTest::newRow("Cancel in the box")
        << QJsonObject{{"answer", "never"}} << 300 << 60000 << 30000 << false
        << "The sign-in for ann@example.com on localhost:%1 was cancelled, so nothing was stored "
           "there.";
    // The 3000 ms browser limit is the 3 seconds named in the message.
    QTest::newRow("nothing comes back in time")
        << QJsonObject{{"answer", "never"}} << -1 << 3000 << 30000 << false
        << "No sign-in for ann@example.com on localhost:%1 came back from the browser within 3 "
           "seconds, so nothing was stored there.";
    QTest::newRow("the token endpoint answers with an error")
        << QJsonObject{{"token_error",
                        QJsonObject{{"error", "invalid_client"},
                                    {"error_description",
                                     "AADSTS700016: Application not found in the directory."}}}}
        << -1 << 60000 << 30000 << false
        << "127.0.0.1 refused the sign-in for ann@example.com on localhost:%1, so nothing was "
           "stored there. Its words: AADSTS700016: Application not found in the directory. "
           "(invalid_client)";
    // -2 because no wait box is shown when no browser could be opened.
    QTest::newRow("no browser can be opened")
        << QJsonObject{{"no browser", true}} << -2 << 60000 << 30000 << false
        << "The sign-in for ann@example.com on localhost:%1 could not start (no browser could be "
           "opened), so nothing was stored there.";
    // A first run succeeds; the server is then stopped, so the refresh in the second run cannot
    // connect.
    QTest::newRow("the authorization server is down")
        << QJsonObject() << -2 << 60000 << 30000 << true
        << "The sign-in service's token endpoint TOKEN gave no usable answer for "
           "ann@example.com on localhost:%1 (Connection refused), so nothing was stored there.";
    // The browser came back at once; the token endpoint's answer is what went wrong.
    QTest::newRow("the token endpoint answers with a page")
        << QJsonObject{{"token_reply", QJsonObject{{"content_type", "text/html"},
                                                   {"body", "<html><p>Welcome</p></html>"}}}}
        << -1 << 60000 << 30000 << false
        << "The sign-in service's token endpoint TOKEN gave no usable answer for "
           "ann@example.com on localhost:%1 (its answer, text/html with HTTP status 200, is not "
           "JSON), so nothing was stored there.";
    // A requestMs of 3000 is the 3-second limit the message reports while the reply trickles in.
    QTest::newRow("the token endpoint trickles")
        << QJsonObject{{"token_reply", QJsonObject{{"trickle", 0.5}}}} << -1 << 60000 << 3000
        << false
        << "The sign-in service's token endpoint TOKEN gave no usable answer for "
           "ann@example.com on localhost:%1 (it had not answered in full after 3 seconds), so "
           "nothing was stored there.";
    // The redirect is reported, not followed.
    QTest::newRow("the token endpoint redirects")
        << QJsonObject{{"token_reply",
                        QJsonObject{{"status", 307}, {"location", "http://localhost:9/token"}}}}
        << -1 << 60000 << 30000 << false
        << "The sign-in service's token endpoint TOKEN gave no usable answer for "
           "ann@example.com on localhost:%1 (it answered with HTTP status 307, a redirect to "
           "http://localhost:9/token, and the sign-in goes to no address but the token endpoint "
           "itself), so nothing was stored there.";
}

void OAuthSignInTest::runEndsBeforeAnythingIsPacked()
{
    QFETCH(QJsonObject, config);
    QFETCH(int, cancelAfterMs);
    QFETCH(int, browserMs);
    QFETCH(int, requestMs);
    QFETCH(bool, serverDownAfterFirstRun);
    QFETCH(QString, message);
    SignInAccount a(*m_certificates, {"bob@example.org"});
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    ScriptedDialogs& dialogs = a.window.services.dialogs;
    // Drafts and logins expected at the end: 1 only when a successful first run came before the
    // failing one.
    int stored = 0;
    if (serverDownAfterFirstRun) {
        dialogs.expectWait(SignInAccount::boxText());
        dialogs.expectMessage(where(1, a.port()));
        a.window.click();
        QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
        dialogs.reset();
        // Stopped after the successful run, so the failing run meets a refused connection at the
        // token endpoint.
        a.auth.stop();
        stored = 1;
    }
    a.auth.configure(config);
    // Sets the browser's time limit and the limit for each request to the token endpoint.
    a.allowBrowser(browserMs, requestMs);
    if (config.contains("no browser"))
        a.window.services.desktop.urlOpener = [](const QUrl&) { return false; };
    if (cancelAfterMs != -2)
        dialogs.expectWait(SignInAccount::boxText(), cancelAfterMs);
    // Fills the placeholders, for example "localhost:%1" becomes the account's port and TOKEN
    // becomes the token endpoint's URL.
    dialogs.expectMessage(message.arg(a.port()).replace("TOKEN", a.auth.url("/token")));
    a.window.click();
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
    // A run that ended early may leave nothing behind in the window.
    QVERIFY(a.window.leftBehind().isEmpty());
    a.window.verifyReset();
    QCOMPARE(drafts(a, *m_certificates).size(), stored);
    // A failed sign-in adds no login to the one from the earlier run, if there was one.
    QCOMPARE(a.tokenLogins(), stored);
    // A service out of reach loses no sign-in.
    if (serverDownAfterFirstRun)
        QVERIFY(!keptRefreshToken(a).isEmpty());
}

void OAuthSignInTest::serverRefusesTheToken_data()
{
    // Which OAuth mechanisms the IMAP server offers, and below, the failure words it answers with.
    QTest::addColumn<QString>("mechanisms");
    QTest::addColumn<QString>("words");
    QTest::newRow("XOAUTH2") << "xoauth2"
                             << "Authentication failed. (status 401, scope \"mail\")";
    QTest::newRow("OAUTHBEARER") << "oauthbearer"
                                 << "Authentication failed. (status invalid_token)";
}

void OAuthSignInTest::serverRefusesTheToken()
{
    QFETCH(QString, mechanisms);
    QFETCH(QString, words);
    DovecotServer::Options options;
    options.oauthMechanisms = mechanisms;
    SignInAccount a(*m_certificates, {"bob@example.org"}, options);
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    // Tokens for another scope than the one the server wants.
    a.window.setMailSetting("ImapOAuthScope", "calendar");
    ScriptedDialogs& dialogs = a.window.services.dialogs;
    dialogs.expectWait(SignInAccount::boxText());
    dialogs.expectMessage(QStringLiteral("localhost:%1 refused the sign-in of ann@example.com: %2"
                                         "\n\nParcelwick has forgotten this sign-in, so the next "
                                         "run opens the browser again. Sign in there as "
                                         "ann@example.com, the account the settings name "
                                         "(ImapUser).")
                              .arg(a.port())
                              .arg(words));
    a.window.click();
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
    // A refused sign-in is removed from the keyring.
    QVERIFY(keptRefreshToken(a).isEmpty());
    // Refreshed once and tried again, never a second browser.
    QCOMPARE(grantTypes(a.auth), QStringList({"authorization_code", "refresh_token"}));
    QCOMPARE(a.auth.events("authorize").size(), 1);
    // Two introspections: the browser's token and the refreshed one, both refused.
    QCOMPARE(a.auth.events("introspect").size(), 2);
    // No login succeeded, so no draft was stored.
    QCOMPARE(drafts(a, *m_certificates).size(), 0);
    QVERIFY(a.window.leftBehind().isEmpty());
}

void OAuthSignInTest::refusedSignInIsForgotten_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QString>("message"); // %1: the account's port, TOKEN: the token endpoint

    // The start of the message shared by the first two rows; each row finishes it with what is
    // known about who signed in.
    const QString refused = QStringLiteral(
        "localhost:%1 refused the sign-in of ann@example.com: Authentication failed. (status "
        "invalid_token)\n\nParcelwick has forgotten this sign-in, so the next run opens "
        "the browser again. Sign in there as ann@example.com");
    QTest::newRow("the ID token names the account")
        << QJsonObject{{"user", "bob@example.com"}, {"id_token", true}}
        << refused + ": the browser signed in as bob@example.com, but the settings name "
                     "ann@example.com (ImapUser).";
    QTest::newRow("the service does not say who")
        << QJsonObject{{"user", "bob@example.com"}}
        << refused + ", the account the settings name (ImapUser).";
    // The token the browser gave is refused, and renewing it fails as well.
    QTest::newRow("its renewal fails")
        << QJsonObject{{"user", "bob@example.com"},
                       {"token_reply", QJsonObject{{"after", 1},
                                                   {"status", 502},
                                                   {"content_type", "text/html"},
                                                   {"body", "<html>Bad gateway</html>"}}}}
        << QStringLiteral("The sign-in service's token endpoint TOKEN gave no usable answer for "
                          "ann@example.com on localhost:%1 (its answer, text/html with HTTP "
                          "status 502, is not JSON), so nothing was stored there.");
}

void OAuthSignInTest::refusedSignInIsForgotten()
{
    QFETCH(QJsonObject, config);
    QFETCH(QString, message);
    SignInAccount a(*m_certificates, {"bob@example.org"});
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    // The browser was signed in to another account already, and the person took it.
    a.auth.configure(config);
    runThroughBrowser(a, message.arg(a.port()).replace("TOKEN", a.auth.url("/token")));
    if (QTest::currentTestFailed())
        return;
    // The browser's token was refused, then one refresh was tried.
    QCOMPARE(grantTypes(a.auth), QStringList({"authorization_code", "refresh_token"}));
    QCOMPARE(drafts(a, *m_certificates).size(), 0);
    // Checks has_value so that "nothing stored" cannot be confused with an empty stored token.
    QVERIFY(!Keyring().read(a.keyringKey()).password.has_value());

    // The next run signs in through the browser again, where the person takes the account
    // the settings name.
    a.auth.configure({});
    runThroughBrowser(a, where(1, a.port()));
    if (QTest::currentTestFailed())
        return;
    // The second browser sign-in succeeded where the first did not.
    QCOMPARE(a.auth.events("authorize").size(), 2);
    // Only the second run stored a draft.
    QCOMPARE(drafts(a, *m_certificates).size(), 1);
    QVERIFY(!keptRefreshToken(a).isEmpty());
}

void OAuthSignInTest::strayAnswersDoNotEndTheSignIn_data()
{
    // The request a stranger sends first (STATE: this sign-in's state, which any local
    // user can read off the browser's command line); then the page of the sign-in.
    QTest::addColumn<QByteArray>("stray");
    // An empty page means the stray request must get a 404.
    QTest::addColumn<QString>("strayPage"); // what the stray is told; empty: 404
    // "real" sends the true callback after the stray; "nothing" lets the 3-second limit pass;
    // "cancel" cancels the box; "decline" denies in the browser and then cancels.
    QTest::addColumn<QString>("then");      // "real", "nothing", "cancel" or "decline"
    QTest::addColumn<QString>("message");   // %1: the account's port

    // Its description carries text that must never reach a dialog; this is checked after the run.
    const QByteArray words = "GET /?error=server_error&error_description=Your+mailbox+is+"
                             "locked.+Call+0800+555+0100&state=STATE HTTP/1.1\r\n\r\n";
    // A callback with the right state and an empty code.
    const QByteArray noCode = "GET /?state=STATE&code= HTTP/1.1\r\n\r\n";
    const QString refused = LoopbackReplyHandler::RefusedText;
    const QString cancelled =
        "The sign-in for ann@example.com on localhost:%1 was cancelled, so nothing was stored "
        "there. ";
    QTest::newRow("an error with words of its own, then the real answer")
        << words << refused << "real" << QString();
    QTest::newRow("no code, then the real answer") << noCode << refused << "real" << QString();
    QTest::newRow("another state, then the real answer")
        << QByteArray("GET /?code=f0rged&state=n0t-the-one HTTP/1.1\r\n\r\n")
        << LoopbackReplyHandler::IgnoredText << "real" << QString();
    // Bytes that are not an HTTP request; the empty page expects a 404.
    QTest::newRow("garbage, then the real answer")
        << QByteArray("\x16\x03\x01\x02\x05\x01\xfc STATE\r\n\r\n") << QString() << "real"
        << QString();
    QTest::newRow("an error with words of its own, then nothing")
        << words << refused << "nothing"
        << "No sign-in for ann@example.com on localhost:%1 came back from the browser within 3 "
           "seconds, so nothing was stored there. The browser answered with the error "
           "\"server_error\" instead of a sign-in.";
    QTest::newRow("a sentence as the error, then Cancel")
        << QByteArray("GET /?error=Your+mailbox+is+locked.+Call+0800&state=STATE HTTP/1.1\r\n\r\n")
        << refused << "cancel"
        << cancelled + "The browser answered with an error instead of a sign-in.";
    QTest::newRow("no code, then Cancel")
        << noCode << refused << "cancel" << cancelled + "The browser answered without a sign-in.";
    // No stray request at all; the refusal comes from the browser itself.
    QTest::newRow("the person declines in the browser, then Cancel")
        << QByteArray() << QString() << "decline"
        << cancelled +
               "The browser answered with the error \"access_denied\" instead of a sign-in.";
}

void OAuthSignInTest::strayAnswersDoNotEndTheSignIn()
{
    QFETCH(QByteArray, stray);
    QFETCH(QString, strayPage);
    QFETCH(QString, then);
    QFETCH(QString, message);
    SignInAccount a(*m_certificates, {"bob@example.org"});
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    // Only the "real" rows expect the sign-in to succeed.
    const bool real = then == QLatin1String("real");
    // The real page waits until the stranger has knocked.
    const QJsonObject held{{"answer", "hold"}};
    // "real" holds the true page for the knock; "decline" makes the server deny; the other rows
    // never answer.
    a.auth.configure(real ? held : QJsonObject{{"answer", then == "decline" ? "deny" : "never"}});
    // The "nothing" row gets a 3-second browser limit, the others 60 seconds.
    a.allowBrowser(then == QLatin1String("nothing") ? 3000 : 60000);
    std::optional<QByteArray> strayAnswer;
    auto knock = [&] {
        const QUrlQuery query(a.lastOpened());
        const quint16 port =
            quint16(QUrl(query.queryItemValue("redirect_uri", QUrl::FullyDecoded)).port());
        // The stray carries this sign-in's true state, so it reaches the listener's checks instead
        // of being dropped for a foreign state.
        if (!stray.isEmpty())
            strayAnswer = httpRequest(
                port, QByteArray(stray).replace("STATE", query.queryItemValue("state").toUtf8()));
        // Releases the held real answer only after the stray has been answered.
        if (real)
            a.auth.configure({{"answer", "hold"}, {"go", true}});
        // The box is cancelled only after the denial has reached the listener and the browser has
        // ended.
        if (then == QLatin1String("decline")) {
            // The refusal has come back to the listener once the browser has ended.
            QTRY_VERIFY_WITH_TIMEOUT(!a.auth.events("decision").isEmpty(), 60000);
            QVERIFY(BrowserLog::allEnded());
        }
    };
    ScriptedDialogs& dialogs = a.window.services.dialogs;
    // Cancelling rows cancel the box after 300 ms; the others let it wait.
    const int cancelAfterMs =
        then == QLatin1String("cancel") || then == QLatin1String("decline") ? 300 : -1;
    dialogs.expectWait(SignInAccount::boxText(), cancelAfterMs, knock);
    // A real sign-in ends with the normal message for one recipient.
    dialogs.expectMessage(real ? where(1, a.port()) : message.arg(a.port()));
    a.window.click();
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));

    if (!stray.isEmpty()) {
        QVERIFY(strayAnswer.has_value());
        // No page expected means a 404.
        if (strayPage.isEmpty())
            QVERIFY2(strayAnswer->startsWith("HTTP/1.1 404 "), strayAnswer->constData());
        QVERIFY2(strayAnswer->contains(strayPage.toUtf8()), strayAnswer->constData());
        // The stray never receives the signed-in page, whatever it sent.
        QVERIFY(!strayAnswer->contains(LoopbackReplyHandler::SignedInText.toUtf8()));
    }
    // The stranger's words are nowhere.
    for (const ScriptedDialogs::Shown& shown : dialogs.shown())
        QVERIFY2(!shown.text.contains("0800"), qPrintable(shown.text));
    QVERIFY(BrowserLog::allEnded());
    // The tab that came back with the sign-in says so; the one that refused does not.
    if (real || then == QLatin1String("decline"))
        QVERIFY2(BrowserLog::lastPage().contains(real ? LoopbackReplyHandler::SignedInText
                                                      : LoopbackReplyHandler::RefusedText),
                 qPrintable(BrowserLog::lastPage()));
    // Only the real answer leads to a login and a draft.
    QCOMPARE(drafts(a, *m_certificates).size(), real ? 1 : 0);
    QCOMPARE(a.tokenLogins(), real ? 1 : 0);
    QVERIFY(a.window.leftBehind().isEmpty());
    a.window.verifyReset();
}

void OAuthSignInTest::keyringThatDoesNotAnswer_data()
{
    QTest::addColumn<bool>("closeWhileWaiting");
    QTest::newRow("Close, Yes while it waits") << true;
    QTest::newRow("no answer within the limit") << false;
}

void OAuthSignInTest::keyringThatDoesNotAnswer()
{
    QFETCH(bool, closeWhileWaiting);
    SignInAccount a(*m_certificates, {"bob@example.org", "carol@example.net"});
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    // With one minute the close comes while the keyring is still waited for; one second lets the
    // limit pass first.
    a.window.services.mail->setKeyringLimit(closeWhileWaiting ? std::chrono::minutes(1)
                                                              : std::chrono::seconds(1));
    const int browsersBefore = BrowserLog::started();
    ScriptedDialogs& dialogs = a.window.services.dialogs;
    // The keyring stops answering until goOn is called.
    SilentKeyring silent;
    QVERIFY(silent.isSilent());
    // The IMAP login count so far, to show below that no connection followed a close.
    const qsizetype connections = a.dovecot.log().count("imap-login");
    std::optional<CloseWhileKeyringWaits> close;
    if (closeWhileWaiting) {
        // Closes the window while the run waits for the keyring.
        close.emplace(a.window, silent);
    } else {
        // When the limit passes, the wait box says the sign-in is kept only until the run ends.
        dialogs.expectWait(SignInAccount::boxText() +
                           "\n\nThe keyring did not answer within 1 second, so this sign-in is "
                           "kept only until this run ends.");
        dialogs.expectMessage(where(2, a.port()));
    }
    a.window.click();
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
    if (close)
        QTRY_VERIFY_WITH_TIMEOUT(close->keyringWentOn(), 10000);
    // Lets the keyring answer again so the test can end.
    silent.goOn();
    QVERIFY(a.window.leftBehind().isEmpty());
    if (closeWhileWaiting) {
        QVERIFY(close->closed());
        QVERIFY2(!close->waitedOnAfterClose(), "the run waited for the keyring after the close");
        // The close ended the program's lifetime exactly once.
        QCOMPARE(a.window.services.lifetime.endCalls, 1);
        // Nothing started after the close: no browser, no listener, no connection.
        QVERIFY(a.window.services.desktop.openedUrls.isEmpty());
        QCOMPARE(BrowserLog::started(), browsersBefore);
        QVERIFY(a.auth.events("authorize").isEmpty());
        QCOMPARE(a.dovecot.log().count("imap-login"), connections);
        QCOMPARE(drafts(a, *m_certificates).size(), 0);
    } else {
        // Without the keyring the run still sent both messages.
        QCOMPARE(drafts(a, *m_certificates).size(), 2);
        // As without a keyring: the sign-in was kept nowhere.
        QVERIFY(keptRefreshToken(a).isEmpty());
    }
}

/*
 * Runs the sign-in program as a child process against the tests' authorization server and checks
 * how it reads the token endpoint's answers. Each test first sets the server's token reply with
 * configure. runChild then starts the program named by PARCELWICK_TEST_SIGNIN, with the endpoint
 * URLs and a request time limit in its environment and a refresh token on its standard input, and
 * collects its closing line and everything it wrote. The tests compare that line with an expected
 * ending, search the output for each secret or issued token, and read the server's record of
 * requests through events and tokens.
 */
#include "authorizationserver.h"
#include "tst_oauth.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

namespace {
// What the failing answers carry, and the refresh token the child is given.
const QByteArrayList Secrets{"4cc3ss-s3cr3t", "r3fr3sh-s3cr3t", "st4l3-s3cr3t"};
// This token carries the third entry of Secrets, so a refresh run that echoed the token it was
// handed would also fail the secret search.
const QByteArray StaleRefreshToken = "RT-st4l3-s3cr3t";
// The object is left without its closing brace, so rows append "}" for a whole object or ",}" and
// other tails for broken ones.
const QString TokenJson =
    QStringLiteral(R"({"access_token": "AT-4cc3ss-s3cr3t", "token_type": "Bearer", )"
                   R"("refresh_token": "RT-r3fr3sh-s3cr3t", "expires_in": 3600)");

// When the child logs nothing, line holds an explanation and output stays empty, so the ending
// check fails rather than the secret search passing on nothing.
struct ChildRun
{
    QString line;      // how the sign-in ended, as the child says
    QByteArray output; // everything it wrote, standard output and standard error
};

// One sign-in ("signin") or refresh ("refresh") by parcelwick_test_signin, with every
// logging category turned on as far as the environment can.
ChildRun runChild(const AuthorizationServer& auth, const QString& mode, int requestMs,
                  const QString& clientSecret = {}, const QByteArray& refreshToken = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PARCELWICK_TEST_AUTHORIZE_URL", auth.url("/authorize"));
    environment.insert("PARCELWICK_TEST_TOKEN_URL", auth.url("/token"));
    environment.insert("PARCELWICK_TEST_CLIENT_SECRET", clientSecret);
    environment.insert("PARCELWICK_TEST_REQUEST_MS", QString::number(requestMs));
    // Every category on, with logging forced to standard error, puts anything the child logs into
    // output, where each token is then searched for.
    environment.insert("QT_LOGGING_RULES", "*=true");
    environment.insert("QT_FORCE_STDERR_LOGGING", "1");
    environment.insert("QT_ASSUME_STDERR_HAS_CONSOLE", "1");
    child.setProcessEnvironment(environment);
    // The program's path comes from the environment, which initTestCase checks is set; the mode is
    // its only argument.
    child.start(qEnvironmentVariable("PARCELWICK_TEST_SIGNIN"), {mode});
    // The token is written with a newline even when empty, and the channel is closed so the child
    // sees the end of its input.
    child.write(refreshToken + '\n');
    child.closeWriteChannel();
    // A child still running after 90 seconds is killed, and the second wait gives it 5 more
    // seconds to end before its pipes are read.
    if (!child.waitForFinished(90000))
        child.kill();
    child.waitForFinished(5000);
    const QByteArray out = child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    // Without the "started" marker there is no proof that logging reached standard error, so the
    // run is reported as a failed line with empty output.
    if (!err.contains("signin child: started"))
        return {QStringLiteral("no log on standard error: ") + QString::fromUtf8(err), {}};
    // The child's verdict is its trimmed standard output; both streams are joined for the secret
    // search.
    return {QString::fromUtf8(out).trimmed(), out + err};
}

// Hex SHA-256 of the token's UTF-8 bytes, the form in which the child names the access token in
// its "Granted" line.
QString sha256(const QString& token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

OAuthTokenAnswerTest::OAuthTokenAnswerTest() = default;
OAuthTokenAnswerTest::~OAuthTokenAnswerTest() = default;

// Every later test dereferences m_auth, so a missing program name or a server that failed to start
// stops the whole class here.
void OAuthTokenAnswerTest::initTestCase()
{
    QVERIFY2(!qEnvironmentVariable("PARCELWICK_TEST_SIGNIN").isEmpty(),
             "PARCELWICK_TEST_SIGNIN does not name the sign-in program");
    m_auth = std::make_unique<AuthorizationServer>();
    QVERIFY2(m_auth->isRunning(), qPrintable(m_auth->startError()));
}

// Each row is a token reply that the sign-in must reject or read as a refusal, with the start of
// the line the child should print; extra keys such as repeat, location and trickle go to the
// server as they are.
void OAuthTokenAnswerTest::failingAnswersShowNoToken_data()
{
    QTest::addColumn<QJsonObject>("reply"); // authserver.py's token_reply
    QTest::addColumn<int>("requestMs");
    QTest::addColumn<QString>("ending"); // the start of the child's line

    const QString json = QStringLiteral("application/json");
    // The status defaults to 200, and the type is a JSON value so that Null can stand for a reply
    // with no Content-Type.
    auto answer = [](const QString& body, const QJsonValue& type, int status = 200) {
        return QJsonObject{{"body", body}, {"content_type", type}, {"status", status}};
    };
    QTest::newRow("a trailing comma")
        << answer(TokenJson + ",}", json) << 10000
        << "Unreachable: its answer, application/json with HTTP status 200, is not JSON";
    QTest::newRow("the tokens in an array") << answer('[' + TokenJson + "}]", json) << 10000
                                            << "Unreachable: its answer is JSON but not an object";
    QTest::newRow("a trailing comma without a Content-Type")
        << answer(TokenJson + ",}", QJsonValue::Null) << 10000
        << "Unreachable: its answer, with no Content-Type and HTTP status 200, is not JSON";
    QTest::newRow("form fields as text/plain")
        << answer("access_token=AT-4cc3ss-s3cr3t&refresh_token=RT-r3fr3sh-s3cr3t", "text/plain")
        << 10000 << "Unreachable: its answer, text/plain with HTTP status 200, is not JSON";
    QTest::newRow("a page of HTML")
        << answer("<html><body><p>AT-4cc3ss-s3cr3t RT-r3fr3sh-s3cr3t</p></body></html>",
                  "text/html; charset=utf-8")
        << 10000
        << "Unreachable: its answer, text/html; charset=utf-8 with HTTP status 200, is not JSON";
    QTest::newRow("a server's error page")
        << answer("<html><body>Internal error RT-r3fr3sh-s3cr3t</body></html>", "text/html", 500)
        << 10000 << "Unreachable: its answer, text/html with HTTP status 500, is not JSON";
    // Each copy is 117 bytes of TokenJson plus a brace and 20 spaces, 138 bytes; 20000 copies come
    // to 2,760,000 bytes, well past the 1 MB named in the expected line.
    QJsonObject huge = answer(TokenJson + "}                    ", json);
    huge["repeat"] = 20000;
    QTest::newRow("more than a megabyte")
        << huge << 10000 << "Unreachable: its answer was larger than 1 MB";
    QTest::newRow("empty") << answer("", json) << 10000
                           << "Unreachable: its answer was empty (HTTP status 200)";
    QTest::newRow("empty object") << answer("{}", json) << 10000
                                  << "Unreachable: its answer held no access token";
    QTest::newRow("an access token that is not text")
        << answer(R"({"access_token": ["AT-4cc3ss-s3cr3t"], "refresh_token": "RT-r3fr3sh-s3cr3t"})",
                  json)
        << 10000 << "Unreachable: its access_token is not text";
    QTest::newRow("a refresh token that is not text")
        << answer(
               R"({"access_token": "AT-4cc3ss-s3cr3t", "refresh_token": {"v": "RT-r3fr3sh-s3cr3t"}})",
               json)
        << 10000 << "Unreachable: its refresh_token is not text";
    QTest::newRow("no access token")
        << answer(R"({"refresh_token": "RT-r3fr3sh-s3cr3t", "token_type": "Bearer"})", json)
        << 10000 << "Unreachable: its answer held no access token";
    // An error field is read as a refusal, with the description first and the code in parentheses,
    // even though the body also holds tokens that must not show.
    QTest::newRow("an error that carries tokens")
        << answer(R"({"error": "invalid_grant", "error_description": "The grant has expired.", )"
                  R"("access_token": "AT-4cc3ss-s3cr3t", "refresh_token": "RT-r3fr3sh-s3cr3t"})",
                  json, 400)
        << 10000 << "Refused: The grant has expired. (invalid_grant)";
    QTest::newRow("an error that is an object")
        << answer(
               R"({"error": {"access_token": "AT-4cc3ss-s3cr3t"}, "refresh_token": "RT-r3fr3sh-s3cr3t"})",
               json, 400)
        << 10000 << "Unreachable: its error answer names no error";
    // The error field wins over a 200 status.
    QTest::newRow("an error with status 200")
        << answer(R"({"error": "server_error", "refresh_token": "RT-r3fr3sh-s3cr3t"})", json)
        << 10000 << "Refused: server_error";
    // A valid token body under a non-success status with no error field counts as unreachable, not
    // refused.
    QTest::newRow("a status without an error")
        << answer(TokenJson + '}', json, 503) << 10000
        << "Unreachable: it answered with HTTP status 503 and no OAuth error";
    // The %1 is filled at test time with the port of the listener the test opens, so the redirect
    // points at a live socket.
    QJsonObject redirect = answer(TokenJson + '}', json, 307);
    redirect["location"] = "http://localhost:%1/token";
    QTest::newRow("a redirect to a host the settings refuse")
        << redirect << 10000
        << "Unreachable: it answered with HTTP status 307, a redirect to "
           "http://localhost:%1/token, and the sign-in goes to no address but the token "
           "endpoint itself";
    // The row's 2000 ms request limit is where the expected line's 2 seconds comes from.
    QJsonObject trickle = answer(TokenJson + '}', json);
    trickle["trickle"] = 0.4;
    QTest::newRow("a byte at a time")
        << trickle << 2000 << "Unreachable: it had not answered in full after 2 seconds";
}

void OAuthTokenAnswerTest::failingAnswersShowNoToken()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, requestMs);
    QFETCH(QString, ending);
    // Where a redirect would lead: nothing may arrive there.
    QTcpServer elsewhere;
    QVERIFY(elsewhere.listen(QHostAddress::Any, 0));
    if (reply.contains("location"))
        reply["location"] = reply["location"].toString().arg(elsewhere.serverPort());
    // Only the redirect row's ending holds %1, and it is filled with the same port.
    ending = ending.contains("%1") ? ending.arg(elsewhere.serverPort()) : ending;
    m_auth->configure({{"token_reply", reply}});

    // Each reply is tried both on a first sign-in and on a refresh with the stale token, and both
    // must end the same way.
    for (const QString mode : {"signin", "refresh"}) {
        const ChildRun run = runChild(*m_auth, mode, requestMs, {}, StaleRefreshToken);
        QVERIFY2(run.line.startsWith(ending), qPrintable(mode + ": " + run.line));
        for (const QByteArray& secret : Secrets)
            QVERIFY2(!run.output.contains(secret), run.output.constData());
        // Any connection to the redirect target within 100 ms fails the row.
        QVERIFY(!elsewhere.waitForNewConnection(100));
    }
    // Both exchanges reached the token endpoint, and nothing else took their place.
    const QList<QJsonObject> asked = m_auth->events("token");
    // The server's events accumulate across rows, so only the last two are looked at: the code
    // exchange, then the refresh.
    QVERIFY(asked.size() >= 2);
    QCOMPARE(asked.at(asked.size() - 2)["grant_type"].toString(), "authorization_code");
    QCOMPARE(asked.last()["grant_type"].toString(), "refresh_token");
}

// None of these Content-Types says JSON, yet the expected line is a grant, so the body decides; an
// account is named only when the server adds an ID token.
void OAuthTokenAnswerTest::answersAreReadByTheirBody_data()
{
    QTest::addColumn<QJsonValue>("contentType");
    QTest::addColumn<bool>("idToken");
    QTest::addColumn<QString>("account");
    QTest::newRow("text/plain") << QJsonValue("text/plain") << false << "not said";
    QTest::newRow("no Content-Type") << QJsonValue(QJsonValue::Null) << false << "not said";
    QTest::newRow("text/html, with an ID token")
        << QJsonValue("text/html; charset=utf-8") << true << "ann@example.com";
}

void OAuthTokenAnswerTest::answersAreReadByTheirBody()
{
    QFETCH(QJsonValue, contentType);
    QFETCH(bool, idToken);
    QFETCH(QString, account);
    m_auth->configure(
        {{"token_reply", QJsonObject{{"content_type", contentType}}}, {"id_token", idToken}});
    const ChildRun run = runChild(*m_auth, "signin", 10000);
    const QStringList tokens = m_auth->tokens();
    // The server issues an access and a refresh token per grant, so the second-to-last token is
    // this run's access token.
    QVERIFY(tokens.size() >= 2);
    QCOMPARE(run.line, "Granted: access token SHA-256 " + sha256(tokens.at(tokens.size() - 2)) +
                           ", account " + account);
    // The list holds every token issued so far, including those of earlier tests, and none may
    // appear in the child's output.
    for (const QString& token : tokens)
        QVERIFY2(!run.output.contains(token.toUtf8()), run.output.constData());
}

// The lists are the exact field names the server recorded for the refresh, compared in order, so
// any extra field fails the row.
void OAuthTokenAnswerTest::refreshSendsOnlyWhatItNeeds_data()
{
    QTest::addColumn<QString>("clientSecret");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("a public client")
        << "" << QStringList{"client_id", "grant_type", "refresh_token", "scope"};
    QTest::newRow("a client secret configured")
        << "every-copy-has-it"
        << QStringList{"client_id", "client_secret", "grant_type", "refresh_token", "scope"};
}

void OAuthTokenAnswerTest::refreshSendsOnlyWhatItNeeds()
{
    QFETCH(QString, clientSecret);
    QFETCH(QStringList, fields);
    m_auth->configure({});
    // The first sign-in must be granted to yield a refresh token for the second run.
    QVERIFY(runChild(*m_auth, "signin", 10000, clientSecret).line.startsWith("Granted: "));
    // The last token the server issued is the refresh token of that sign-in.
    const QString refreshToken = m_auth->tokens().last();
    const ChildRun run = runChild(*m_auth, "refresh", 10000, clientSecret, refreshToken.toUtf8());
    QCOMPARE(run.line, "Granted: access token SHA-256 " +
                           sha256(m_auth->tokens().at(m_auth->tokens().size() - 2)) +
                           ", account not said");
    // The last token request is the refresh just made.
    const QJsonObject refreshed = m_auth->events("token").last();
    QCOMPARE(refreshed["grant_type"].toString(), "refresh_token");
    QCOMPARE(refreshed["status"].toInt(), 200);
    QStringList sent;
    for (const QJsonValue& field : refreshed["fields"].toArray())
        sent << field.toString();
    QCOMPARE(sent, fields);
}

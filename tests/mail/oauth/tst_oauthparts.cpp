/*
 * Tests the sign-in pieces directly, with no server or process: reading the settings, choosing a
 * SASL mechanism and building its first message, wording a server's refusal challenge, the PKCE
 * proof key, and reading a token endpoint's answer. Each is a data-driven pair in which the _data
 * function lists rows and the test fetches one row and calls a single static function, comparing
 * its fields with the row's.
 */
#include "oauth/oauthsasl.h"
#include "oauth/pkce.h"
#include "oauth/signinsettings.h"
#include "oauth/tokenanswer.h"
#include "tst_oauth.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTest>

namespace {
// The path only appears inside the expected messages; the settings themselves come through a
// lookup function, so nothing is read from this file.
const QString SettingsFile = QStringLiteral("/home/ann/.config/Quorvane/Quorvane.conf");
const QString MicrosoftAuthorize =
    QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/authorize");
} // namespace

// An empty problem means none is expected; otherwise the row's text must appear within the
// message.
void OAuthPartsTest::settingsAreRead_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("values"); // "Key=Value"
    // Empty: the password; else the authorize URL, scope and client id joined by " | ".
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("problem"); // a part of the message

    const QString microsoftScope =
        QStringLiteral("https://outlook.office.com/IMAP.AccessAsUser.All offline_access");
    // A host with no known sign-in and no settings falls back to the password, with no problem.
    QTest::newRow("company server, nothing set") << "imap.example.com" << QStringList() << ""
                                                 << "";
    QTest::newRow("Microsoft 365, a build without its client id")
        << "outlook.office365.com" << QStringList() << ""
        << "This copy of Parcelwick was built without a client id for Microsoft sign-in (the "
           "build option PARCELWICK_MICROSOFT_CLIENT_ID), so it cannot sign in to "
           "outlook.office365.com through the browser. Set ImapOAuthClientId in section [Mail] "
           "of the settings file " +
               SettingsFile;
    QTest::newRow("Outlook.com, client id set")
        << "imap-mail.outlook.com" << QStringList{"ImapOAuthClientId=4b1c"}
        << MicrosoftAuthorize + " | " + microsoftScope + " | 4b1c"
        << "";
    // The host is matched regardless of case, and the secret given here is checked in the test.
    QTest::newRow("Gmail, any case")
        << "IMAP.Gmail.com" << QStringList{"ImapOAuthClientId=77.apps", "ImapOAuthClientSecret=s3"}
        << "https://accounts.google.com/o/oauth2/v2/auth | https://mail.google.com/ | 77.apps"
        << "";
    // A client id alone is not enough for this host: a missing secret is named as the problem.
    QTest::newRow("Gmail, a client id without its secret")
        << "imap.gmail.com" << QStringList{"ImapOAuthClientId=77.apps"} << ""
        << "Parcelwick has no client secret for the Google client id 77.apps (the build option "
           "PARCELWICK_GOOGLE_CLIENT_SECRET), so it cannot sign in to imap.gmail.com through the "
           "browser. Set ImapOAuthClientSecret in section [Mail] of the settings file " +
               SettingsFile;
    QTest::newRow("Gmail, a build without its client id")
        << "imap.gmail.com" << QStringList() << ""
        << "Set ImapOAuthClientId, ImapOAuthClientSecret in section [Mail] of the settings "
           "file " +
               SettingsFile;
    // ImapSignIn=password overrides the browser default of a host that has one, without asking for
    // any client id.
    QTest::newRow("Gmail with an app password")
        << "imap.gmail.com" << QStringList{"ImapSignIn=password"} << ""
        << "";
    QTest::newRow("Microsoft, the company's own tenant")
        << "outlook.office365.com"
        << QStringList{"ImapOAuthClientId=4b1c",
                       "ImapOAuthAuthorizeUrl=https://login.microsoftonline.com/contoso.com/oauth2/"
                       "v2.0/authorize"}
        << "https://login.microsoftonline.com/contoso.com/oauth2/v2.0/authorize | " +
               microsoftScope + " | 4b1c"
        << "";
    const QStringList company{"ImapSignIn=browser",
                              "ImapOAuthAuthorizeUrl=https://id.example.com/auth",
                              "ImapOAuthTokenUrl=https://id.example.com/token",
                              "ImapOAuthScope=imap offline_access", "ImapOAuthClientId=pw"};
    QTest::newRow("company identity service")
        << "imap.example.com" << company << "https://id.example.com/auth | imap offline_access | pw"
        << "";
    // "Browser" with a capital letter is accepted, and the message lists each of the three missing
    // keys.
    QTest::newRow("company identity service, keys missing")
        << "imap.example.com" << QStringList{"ImapSignIn=Browser", "ImapOAuthClientId=pw"} << ""
        << "ImapSignIn is browser, but Parcelwick does not know the sign-in of imap.example.com: "
           "your mail administrator gives the addresses of the identity service, the scope and "
           "the client id. Set ImapOAuthAuthorizeUrl, ImapOAuthTokenUrl, ImapOAuthScope in "
           "section [Mail] of the settings file " +
               SettingsFile;
    // The company list keeps ImapSignIn, swaps its authorize URL for an http one and keeps the
    // remaining three keys.
    QTest::newRow("plain http elsewhere")
        << "imap.example.com"
        << QStringList(company.mid(0, 1)) +
               QStringList{"ImapOAuthAuthorizeUrl=http://id.example.com/auth"} + company.mid(2)
        << ""
        << "ImapOAuthAuthorizeUrl \"http://id.example.com/auth\" is not an https address. The "
           "sign-in goes only over https, or to a loopback address of this computer.";
    // Plain http is allowed to the loopback addresses, both the IPv4 literal and the bracketed
    // IPv6 one.
    QTest::newRow("plain http to this computer")
        << "imap.example.com"
        << QStringList{"ImapSignIn=browser", "ImapOAuthAuthorizeUrl=http://127.0.0.1:8080/a",
                       "ImapOAuthTokenUrl=http://[::1]:8080/t", "ImapOAuthScope=imap",
                       "ImapOAuthClientId=pw"}
        << "http://127.0.0.1:8080/a | imap | pw"
        << "";
    // "localhost" is a name, not a loopback address, so it counts as plain http elsewhere.
    QTest::newRow("a name is not an address")
        << "imap.example.com"
        << QStringList{"ImapSignIn=browser", "ImapOAuthTokenUrl=http://localhost:8080/t"} << ""
        << "ImapOAuthTokenUrl \"http://localhost:8080/t\" is not an https address.";
    // A user name and password inside an https address are refused with the same message.
    QTest::newRow("a user name in the address")
        << "imap.example.com"
        << QStringList{"ImapSignIn=browser", "ImapOAuthTokenUrl=https://ann:pw@id.example.com/t"}
        << ""
        << "is not an https address.";
    QTest::newRow("unknown way")
        << "imap.example.com" << QStringList{"ImapSignIn=oauth"} << ""
        << "ImapSignIn is \"oauth\"; it must be password or browser, or empty for browser with "
           "Microsoft and Google servers and password elsewhere. Set ImapSignIn in section "
           "[Mail] of the settings file " +
               SettingsFile;
}

// The settings map is built by splitting each value at its first '=', so a value may itself hold
// '='; missing keys get the fallback that read passes in.
void OAuthPartsTest::settingsAreRead()
{
    QFETCH(QString, host);
    QFETCH(QStringList, values);
    QFETCH(QString, browser);
    QFETCH(QString, problem);
    QMap<QString, QString> settings;
    for (const QString& value : values)
        settings.insert(value.section(QLatin1Char('='), 0, 0), value.section(QLatin1Char('='), 1));
    const ParsedSignIn parsed = SignInSettings::read(
        [&](const QString& key, const QString& fallback) { return settings.value(key, fallback); },
        host, SettingsFile);
    QVERIFY2(parsed.problem.contains(problem), qPrintable(parsed.problem));
    // contains with an empty problem is always true, so this line is what makes a row without a
    // problem require an empty message.
    QCOMPARE(parsed.problem.isEmpty(), problem.isEmpty());
    // With no browser settings the sign-in uses the password, and the row must not expect a
    // browser.
    if (!parsed.browser) {
        QVERIFY(browser.isEmpty());
        return;
    }
    QCOMPARE(QStringList({parsed.browser->authorizeUrl.toString(), parsed.browser->scope,
                          parsed.browser->clientId})
                 .join(QStringLiteral(" | ")),
             browser);
    // The token URL is not in the compared string, so it is checked on its own against the same
    // endpoint rule.
    QVERIFY(SignInSettings::acceptableEndpoint(parsed.browser->tokenUrl));
    // Only the row that sets the secret to s3 checks it.
    if (values.contains("ImapOAuthClientSecret=s3"))
        QCOMPARE(parsed.browser->clientSecret, QStringLiteral("s3"));
}

// XOAUTH2's message is user= and auth= separated by \x01; OAUTHBEARER's starts with "n,a=user,"
// and adds host and port, and both end in \x01\x01.
void OAuthPartsTest::saslFirstMessages_data()
{
    QTest::addColumn<QByteArrayList>("capabilities");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("mechanism"); // empty: none offered
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("Microsoft: XOAUTH2")
        << QByteArrayList{"AUTH=XOAUTH2", "SASL-IR"} << "ann@example.com" << QByteArray("XOAUTH2")
        << QByteArray("user=ann@example.com\x01"
                      "auth=Bearer T0k3n\x01\x01");
    // When both mechanisms are offered, OAUTHBEARER is chosen.
    QTest::newRow("both: the standard one")
        << QByteArrayList{"AUTH=XOAUTH2", "AUTH=OAUTHBEARER"} << "ann@example.com"
        << QByteArray("OAUTHBEARER")
        << QByteArray("n,a=ann@example.com,\x01host=imap.example.com\x01port=993\x01"
                      "auth=Bearer T0k3n\x01\x01");
    // In the a= field a comma becomes =2C and an equals sign =3D, so "a,b=c" turns into
    // "a=2Cb=3Dc".
    QTest::newRow("comma and equals in the name")
        << QByteArrayList{"AUTH=OAUTHBEARER"} << "a,b=c@example.com" << QByteArray("OAUTHBEARER")
        << QByteArray("n,a=a=2Cb=3Dc@example.com,\x01host=imap.example.com\x01port=993\x01"
                      "auth=Bearer T0k3n\x01\x01");
    // With no OAuth mechanism offered, choose returns nothing and the test stops after that check.
    QTest::newRow("passwords only") << QByteArrayList{"AUTH=PLAIN", "SASL-IR"} << "ann@example.com"
                                    << QByteArray() << QByteArray();
}

void OAuthPartsTest::saslFirstMessages()
{
    QFETCH(QByteArrayList, capabilities);
    QFETCH(QString, user);
    QFETCH(QByteArray, mechanism);
    QFETCH(QByteArray, message);
    // choose gets a lookup function rather than the list, so it learns only whether a given
    // capability is offered.
    const auto chosen = OAuthSasl::choose(
        [&](const QByteArray& capability) { return capabilities.contains(capability); });
    QCOMPARE(chosen.has_value(), !mechanism.isEmpty());
    if (!chosen)
        return;
    QCOMPARE(OAuthSasl::name(*chosen), mechanism);
    QCOMPARE(OAuthSasl::initialResponse(*chosen, user, QStringLiteral("T0k3n"),
                                        QStringLiteral("imap.example.com"), 993),
             message);
}

void OAuthPartsTest::serverRefusalsInWords_data()
{
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<QString>("words");
    QTest::newRow("Dovecot, XOAUTH2")
        << QByteArray("eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIiwic2NvcGUiOiJtYWlsIn0=")
        << "status 401, scope \"mail\"";
    QTest::newRow("Dovecot, OAUTHBEARER")
        << QByteArray("eyJzdGF0dXMiOiJpbnZhbGlkX3Rva2VuIn0=") << "status invalid_token";
    QTest::newRow("status as a number")
        << QByteArray(R"({"status":400,"schemes":"Bearer","scope":"https://mail.google.com/"})")
               .toBase64()
        << "status 400, scope \"https://mail.google.com/\"";
    // The CR and the LF each become a space, hence the two spaces in the words, so a challenge
    // cannot add lines to the message.
    QTest::newRow("not JSON, with a line break")
        << QByteArray("refused\r\nX-Injected: 1").toBase64() << "refused  X-Injected: 1";
    // An empty challenge gives empty words.
    QTest::newRow("none") << QByteArray() << "";
}

void OAuthPartsTest::serverRefusalsInWords()
{
    QFETCH(QByteArray, challenge);
    QFETCH(QString, words);
    QCOMPARE(OAuthSasl::describeError(challenge), words);
}

void OAuthPartsTest::proofKeyIsS256()
{
    // RFC 7636, appendix B.
    QCOMPARE(Pkce::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
             QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // Two fresh keys must differ and a verifier must be 43 characters long.
    const Pkce first;
    const Pkce second;
    QCOMPARE(first.verifier().size(), 43);
    QVERIFY(first.verifier() != second.verifier());
}

void OAuthPartsTest::tokenAnswersRead_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QByteArray>("body");
    // The kind is an int because the enum is not registered as a test data type.
    QTest::addColumn<int>("kind"); // TokenAnswer::Kind
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("refreshToken");
    QTest::addColumn<qint64>("expiresIn"); // -1: not said
    QTest::addColumn<QString>("account");

    const int granted = int(TokenAnswer::Kind::Granted);
    // Builds a three-part token: the header and the claims as unpadded base64url, then a fixed
    // last part.
    auto idToken = [](const QJsonObject& claims) {
        auto part = [](const QByteArray& json) {
            return json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        };
        return QString::fromLatin1(part(R"({"alg":"RS256"})") + '.' +
                                   part(QJsonDocument(claims).toJson()) + ".c2ln");
    };
    // Every body gets access_token "a", which the test checks on each granted row.
    auto answer = [](QJsonObject fields) {
        fields.insert("access_token", "a");
        return QJsonDocument(fields).toJson();
    };
    // JSON is read even when it is labelled text/plain.
    QTest::newRow("JSON as text/plain")
        << 200 << "text/plain"
        << answer({{"refresh_token", "r"}, {"expires_in", 3599}, {"token_type", "Bearer"}})
        << granted << ""
        << "r" << qint64(3599) << "";
    // A lifetime given as the text "3600" is read as 3600.
    QTest::newRow("lifetime as a text")
        << 200 << "" << answer({{"expires_in", "3600"}}) << granted << ""
        << "" << qint64(3600) << "";
    // A lifetime that is not a number is not said (-1), and a null refresh token is read as empty.
    QTest::newRow("lifetime that is no number")
        << 200 << "" << answer({{"expires_in", "soon"}, {"refresh_token", QJsonValue::Null}})
        << granted << ""
        << "" << qint64(-1) << "";
    // 1e300 does not fit in a qint64, so the lifetime is not said.
    QTest::newRow("lifetime beyond belief")
        << 200 << "" << answer({{"expires_in", 1e300}}) << granted << ""
        << "" << qint64(-1) << "";
    // With both present, email is taken over preferred_username.
    QTest::newRow("the ID token's email")
        << 200 << "application/json"
        << answer({{"id_token", idToken({{"sub", "1"},
                                         {"email", "bob@example.com"},
                                         {"preferred_username", "bob"}})}})
        << granted << ""
        << "" << qint64(-1) << "bob@example.com";
    QTest::newRow("the ID token's preferred_username")
        << 200 << "application/json"
        << answer({{"id_token", idToken({{"preferred_username", "bob@contoso.com"}})}}) << granted
        << ""
        << "" << qint64(-1) << "bob@contoso.com";
    // An ID token that cannot be read is passed over for the email in the answer itself.
    QTest::newRow("an ID token that cannot be read, an account in the answer")
        << 200 << "application/json"
        << answer({{"id_token", "not.a!.token"}, {"email", "carol@example.net"}}) << granted << ""
        << "" << qint64(-1) << "carol@example.net";
    // The newline becomes a space and the right-to-left override becomes U+FFFD, so the account
    // cannot rearrange the text shown around it.
    QTest::newRow("an account that would turn the message around")
        << 200 << "application/json"
        << answer({{"email", QStringLiteral("eve@example.com\n\u202Eyllab")}}) << granted << ""
        << "" << qint64(-1) << QStringLiteral("eve@example.com \uFFFDyllab");
    // A refusal's words are the description followed by the error code in parentheses.
    QTest::newRow("an error with its description")
        << 400 << "application/json"
        << QByteArray(R"({"error":"invalid_grant","error_description":"AADSTS70008: expired."})")
        << int(TokenAnswer::Kind::Refused) << "AADSTS70008: expired. (invalid_grant)"
        << "" << qint64(-1) << "";
}

void OAuthPartsTest::tokenAnswersRead()
{
    QFETCH(int, status);
    QFETCH(QString, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, words);
    QFETCH(QString, refreshToken);
    QFETCH(qint64, expiresIn);
    QFETCH(QString, account);
    const TokenAnswer answer = TokenAnswer::read(status, contentType, body);
    QCOMPARE(int(answer.kind), kind);
    QCOMPARE(answer.words, words);
    // The token fields are checked only on granted rows; a missing lifetime is compared as -1.
    if (answer.kind != TokenAnswer::Kind::Granted)
        return;
    QCOMPARE(answer.accessToken, QStringLiteral("a"));
    QCOMPARE(answer.refreshToken, refreshToken);
    QCOMPARE(answer.expiresIn.value_or(-1), expiresIn);
    QCOMPARE(answer.account, account);
}

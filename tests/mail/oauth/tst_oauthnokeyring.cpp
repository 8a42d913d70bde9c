/*
 * Signs in twice with no session bus reachable and checks that each run goes through the browser
 * and that no issued token is left anywhere. initTestCase points the session bus at a socket that
 * does not exist and sets up a private home, a browser log and certificates. The test clicks the
 * account window twice with scripted dialogs while it watches the command lines and environments
 * of processes. It then searches those, the logged output, the dialog texts, the environment and
 * several folders for each of the four tokens. cleanup checks that no run or browser is left over.
 */
#include "currentrun.h"
#include "secretsearch.h"
#include "signinaccount.h"
#include "tst_oauth.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

OAuthWithoutKeyringTest::OAuthWithoutKeyringTest() = default;
OAuthWithoutKeyringTest::~OAuthWithoutKeyringTest() = default;

void OAuthWithoutKeyringTest::initTestCase()
{
    recordOutput(&m_output);
    qputenv("PATH", qgetenv("PATH") + ":/usr/sbin");
    // No session bus at all, so no Secret Service either.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_folder.filePath("no-bus-here")).toUtf8());
    useOwnHome(m_folder.filePath("home"));
    QVERIFY(BrowserLog::setUp(m_folder.filePath("browser")));
    m_certificates = trustedCertificates(m_folder.path());
    QVERIFY2(m_certificates, "openssl could not make the test certificates");
}

void OAuthWithoutKeyringTest::cleanup()
{
    QVERIFY(!CurrentRun::underWay());
    QVERIFY2(BrowserLog::allEnded(), "a browser of the test still runs");
}

void OAuthWithoutKeyringTest::signsInEveryRunAndKeepsNoToken()
{
    SignInAccount a(*m_certificates, {"bob@example.org"});
    QVERIFY2(a.startError().isEmpty(), qPrintable(a.startError()));
    ScriptedDialogs& dialogs = a.window.services.dialogs;
    // Every process's command line and environment, looked at while the runs work.
    ProcessWatch commandLines(QStringLiteral("cmdline"));
    ProcessWatch environments(QStringLiteral("environ"));
    QStringList shown;
    // Each run expects the wait box and then the closing message; two authorize events afterwards
    // show that the browser was needed both times.
    for (int run = 1; run <= 2; ++run) {
        dialogs.reset();
        dialogs.expectWait(SignInAccount::boxText());
        dialogs.expectMessage(where(1, a.port()));
        a.window.click();
        QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
        for (const auto& box : dialogs.shown())
            shown << box.text;
    }
    commandLines.stop();
    environments.stop();
    // Each browser started by the two runs must have ended before the traces are searched.
    QVERIFY(BrowserLog::allEnded());
    QCOMPARE(a.auth.events("authorize").size(), 2);
    QCOMPARE(QJsonDocument::fromJson(readDrafts(a.dovecot, *m_certificates)).array().size(), 2);

    const QStringList tokens = a.auth.tokens();
    QCOMPARE(tokens.size(), 4); // an access and a refresh token each run
    QVERIFY(!commandLines.seen.isEmpty());
    QVERIFY(!environments.seen.isEmpty());
    const QByteArray environment =
        QProcessEnvironment::systemEnvironment().toStringList().join('\n').toUtf8();
    for (const QString& token : tokens) {
        const QByteArray secret = token.toUtf8();
        for (const QByteArrayList* seen : {&commandLines.seen, &environments.seen, &m_output})
            for (const QByteArray& text : *seen)
                QVERIFY2(!text.contains(secret), text.constData());
        // The test's own environment must not have picked up any token.
        QVERIFY(!environment.contains(secret));
        QVERIFY(!shown.join('\n').contains(token));
        // The settings file, the run folders, the home folder, Dovecot's log.
        const FilesSearched searched = searchFiles(
            {a.window.services.tempPath({}), m_folder.filePath("home"), a.dovecot.folder()},
            secret);
        QVERIFY2(searched.holding.isEmpty(), qPrintable(searched.holding.join(' ')));
        // More than three files searched shows that the search found the folders, so an empty
        // result means something.
        QVERIFY(searched.count > 3);
    }
    QVERIFY(QFile::exists(a.window.services.settingsFile()));
}

/*
 * Checks that, with no session bus and so no keyring, an IMAP run asks for the password on each of
 * two runs and never offers to keep it. It also checks that the password appears in no process
 * environment seen during the runs, not in the test's own environment, and in no file under the
 * run folders or the home folder. initTestCase sets up the missing bus, a private home and trusted
 * test certificates before any test runs, and cleanup checks after each test that no run is still
 * under way.
 */
#include "currentrun.h"
#include "dovecotserver.h"
#include "imapwindow.h"
#include "secretsearch.h"
#include "tst_imap.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

ImapWithoutKeyringTest::ImapWithoutKeyringTest() = default;
ImapWithoutKeyringTest::~ImapWithoutKeyringTest() = default;

void ImapWithoutKeyringTest::initTestCase()
{
    // Appending /usr/sbin lets programs installed only there be found by name.
    qputenv("PATH", qgetenv("PATH") + ":/usr/sbin");
    // No session bus at all, so no Secret Service either.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_folder.filePath("no-bus-here")).toUtf8());
    useOwnHome(m_folder.filePath("home"));
    QDir(m_folder.path()).mkpath("certificates");
    m_certificates = std::make_unique<TestCertificates>(m_folder.filePath("certificates"));
    QVERIFY2(m_certificates->made, "openssl could not make the test certificates");
    QVERIFY(trustAuthority(*m_certificates));
}

void ImapWithoutKeyringTest::cleanup()
{
    QVERIFY(!CurrentRun::underWay());
}

void ImapWithoutKeyringTest::passwordAskedEachRunAndKeptNowhere()
{
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    ImapWindow w(server.tlsPort(), Security::Tls, {"bob@example.org"});
    const QByteArray password = DovecotServer::Password.toUtf8();

    // The environment of every process, looked at while the runs work.
    ProcessWatch environments(QStringLiteral("environ"));
    // The password is not kept after the first run, so the second run must ask for it again; for
    // that reason the expectations are set anew on each pass.
    for (int run = 1; run <= 2; ++run) {
        w.services.dialogs.reset();
        // The user would keep it, but nothing is offered that could keep it.
        w.services.dialogs.expectPassword("The keyring does not answer on this desktop",
                                          DovecotServer::Password, true);
        w.services.dialogs.expectMessage(where(1, server.tlsPort()));
        w.click();
        QVERIFY2(w.services.dialogs.allShown(),
                 qPrintable(w.services.dialogs.pendingDescription()));
        // An empty default answer shows that no choice to keep the password was offered, even
        // though the scripted answer would have kept it.
        QCOMPARE(w.services.dialogs.shown().first().defaultAnswer, QString()); // not offered
        QVERIFY(w.leftBehind().isEmpty());
    }
    environments.stop();
    // The login count can lag behind the dialogs, so it is polled for up to 15 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(server.logins(), 2, 15000);
    QCOMPARE(QJsonDocument::fromJson(readDrafts(server, *m_certificates)).array().size(), 2);

    // If this list were empty, the loop below would pass without checking anything.
    QVERIFY(!environments.seen.isEmpty());
    for (const QByteArray& environment : environments.seen)
        QVERIFY(!environment.contains(password));
    QVERIFY(!QProcessEnvironment::systemEnvironment().toStringList().join('\n').contains(
        DovecotServer::Password));
    // The settings file, the run folders, the home folder.
    QVERIFY(QFile::exists(w.services.settingsFile()));
    const FilesSearched searched =
        searchFiles({w.services.tempPath({}), m_folder.filePath("home")}, password);
    QVERIFY2(searched.holding.isEmpty(), qPrintable(searched.holding.join(' ')));
    QVERIFY(searched.count > 1);
}

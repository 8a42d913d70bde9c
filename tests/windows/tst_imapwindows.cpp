// The imap backend of the Windows build against a real Dovecot server on 127.0.0.1, which
// run-under-wine.sh starts on the Linux side (parcelwick_test_dovecot) and names in the
// environment: PARCELWICK_IMAP_PORT, PARCELWICK_IMAP_FINGERPRINT (its self-signed
// certificate's), PARCELWICK_IMAP_OUTPUT (a folder for expected.json). TLS is Schannel's,
// the password lives in the Credential Manager. The script reads the Drafts folder back
// with imaplib and compares each message with expected.json.
#include "credentials.h"
#include "dovecotserver.h"
#include "droppingrelay.h"
#include "failure.h"
#include "imap/imapbackend.h"
#include "imapmessages.h"
#include "scripteddialogs.h"
#include "settingsstore.h"

#include <QSslSocket>
#include <QtTest>

namespace {
const QString Section = QStringLiteral("Mail");
} // namespace

class TestImapWindows : public QObject
{
    Q_OBJECT

private:
    quint16 m_port = 0;
    QString m_fingerprint;
    QString m_output;
    QTemporaryDir m_files;
    // The program's own settings: the registry key its installs use.
    SettingsStore m_store{QStringLiteral("Quorvane")};
    ExpectedMessages m_expected;

    // The account's settings for the server behind port, with the fingerprint pinned.
    void useAccount(quint16 port, const QString& pinned)
    {
        m_store.write(Section,
                      {{QStringLiteral("Client"), QStringLiteral("imap")},
                       {QStringLiteral("ImapServer"), QStringLiteral("localhost:%1").arg(port)},
                       {QStringLiteral("ImapUser"), DovecotServer::User},
                       {QStringLiteral("ImapSecurity"), QStringLiteral("tls")},
                       {QStringLiteral("ImapTrustedCertificate"), pinned}});
    }

    // One run through the account as zip-and-compose makes it: the failure of each
    // recipient's message, "" for those stored.
    QStringList run(ScriptedDialogs& dialogs, const QString& subject, const QStringList& to,
                    const QString& archive)
    {
        ImapAccount account(
            [this](const QString& key, const QString& fallback) {
                return m_store.read(Section, key, fallback);
            },
            m_store.location(), &dialogs);
        account.beginRun({}, [] { return false; });
        QStringList failures;
        for (const QString& recipient : to) {
            const MessageDraft draft{recipient, subject, QStringLiteral("Hello,\r\nhere they are."),
                                     archive};
            failures << composeOne(account, draft);
            if (failures.last().isEmpty())
                m_expected.add(draft);
        }
        account.endRun();
        return failures;
    }

private slots:
    void initTestCase()
    {
        m_port = quint16(qEnvironmentVariableIntValue("PARCELWICK_IMAP_PORT"));
        m_fingerprint = qEnvironmentVariable("PARCELWICK_IMAP_FINGERPRINT");
        m_output = qEnvironmentVariable("PARCELWICK_IMAP_OUTPUT");
        QVERIFY2(m_port != 0 && !m_fingerprint.isEmpty() && !m_output.isEmpty(),
                 "run-under-wine.sh names the test's Dovecot server in the environment");
        QVERIFY(m_files.isValid());
        // Certificates are checked by Windows' own TLS, as in the program.
        QCOMPARE(QSslSocket::activeBackend(), QStringLiteral("schannel"));
    }

    void cleanupTestCase()
    {
        if (!m_output.isEmpty())
            QVERIFY(m_expected.write(m_output + QStringLiteral("/expected.json")));
    }

    // A wrong password is asked again with the server's words; the right one, to be
    // remembered, goes into the Credential Manager and nowhere in the settings.
    void wrongPasswordThenRight()
    {
        useAccount(m_port, m_fingerprint);
        ScriptedDialogs dialogs;
        dialogs.expectPassword(
            QStringLiteral("Password for ann@example.com on localhost:%1").arg(m_port),
            QStringLiteral("not-the-password"), true);
        dialogs.expectPassword(
            QStringLiteral("did not accept the password: Authentication failed."),
            DovecotServer::Password, true);
        const QString archive = makeArchive(m_files.filePath("small"), 60000);
        QVERIFY(!archive.isEmpty());
        QCOMPARE(run(dialogs, QStringLiteral("Wrong then right"), {"bob@example.org"}, archive),
                 QStringList{QString()});
        QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));

        const QList<StoredCredential> stored =
            storedCredentials(QStringLiteral("ann@example.com@localhost:%1").arg(m_port));
        QCOMPARE(stored.size(), 1);
        qInfo("Credential Manager entry: type %d, target \"%s\", user \"%s\", persist %d",
              stored[0].type, qPrintable(stored[0].target), qPrintable(stored[0].userName),
              stored[0].persist);
        QVERIFY2(holdsSecret(stored[0].blob, DovecotServer::Password),
                 "the entry holds the password");
        QVERIFY(!holdsSecret(stored[0].blob, QStringLiteral("not-the-password")));
        const QStringList values = registryValues(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings"));
        QVERIFY(values.size() >= 5);
        for (const QString& value : values)
            QVERIFY2(!value.contains(DovecotServer::Password), qPrintable(value));
    }

    // A later run asks for nothing; run-under-wine.sh runs it in a process of its own, as
    // the next start of the program would be.
    void nextRunTakesThePasswordFromTheCredentialManager()
    {
        useAccount(m_port, m_fingerprint);
        ScriptedDialogs dialogs;
        const QString archive = makeArchive(m_files.filePath("small"), 60000);
        QVERIFY(!archive.isEmpty());
        QCOMPARE(run(dialogs, QStringLiteral("Password remembered"),
                     {"carol@example.net", "Dave Example <dave@example.com>"}, archive),
                 (QStringList{QString(), QString()}));
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.shown().value(0).text));
    }

    // Only the pinned certificate is trusted beyond the system's authorities; a wrong pin
    // is refused with the fingerprint the server showed, before anything is sent.
    void pinnedCertificate_data()
    {
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<QStringList>("says"); // empty: stored
        QTest::newRow("pinned") << QString() << QStringList{};
        QTest::newRow("another pinned") << QStringLiteral("SHA256:") + QString(64, QLatin1Char('a'))
                                        << QStringList{"certificate could not be trusted",
                                                       "fingerprint is", "Nothing was sent."};
        QTest::newRow("none pinned") << QStringLiteral("none")
                                     << QStringList{"certificate could not be trusted",
                                                    "fingerprint is", "Nothing was sent."};
    }

    void pinnedCertificate()
    {
        QFETCH(QString, pinned);
        QFETCH(QStringList, says);
        useAccount(m_port, pinned.isEmpty()                   ? m_fingerprint
                           : pinned == QStringLiteral("none") ? QString()
                                                              : pinned);
        ScriptedDialogs dialogs;
        const QString archive = makeArchive(m_files.filePath("small"), 60000);
        QVERIFY(!archive.isEmpty());
        const QStringList failures = run(dialogs,
                                         QStringLiteral("Pinned certificate, %1")
                                             .arg(QString::fromUtf8(QTest::currentDataTag())),
                                         {"erin@example.org"}, archive);
        QCOMPARE(failures.size(), 1);
        for (const QString& part : says)
            QVERIFY2(failures[0].contains(part), qPrintable(failures[0]));
        if (says.isEmpty())
            QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0]));
        else
            QVERIFY2(failures[0].contains(m_fingerprint.mid(7)), qPrintable(failures[0]));
        QVERIFY(dialogs.shown().isEmpty());
    }

    // Three recipients: the archive crosses the network once; the server puts the other
    // messages together from the first one's body (CATENATE).
    void catenateSendsTheArchiveOnce()
    {
        DroppingRelay relay(m_port, std::numeric_limits<qint64>::max(),
                            DroppingRelay::Drop::Answer);
        useAccount(relay.serverPort(), m_fingerprint);
        ScriptedDialogs dialogs;
        dialogs.expectPassword(QStringLiteral("Password for"), DovecotServer::Password, false);
        const qint64 archiveSize = 2000000;
        const QString archive = makeArchive(m_files.filePath("medium"), archiveSize);
        QVERIFY(!archive.isEmpty());
        QCOMPARE(run(dialogs, QStringLiteral("Put together"),
                     {"bob@example.org", "carol@example.net", "dave@example.com"}, archive),
                 (QStringList{QString(), QString(), QString()}));
        QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
        // Base64 makes the archive a third larger.
        const qint64 encoded = archiveSize * 4 / 3;
        QVERIFY2(relay.forwarded > encoded && relay.forwarded < encoded + encoded / 2,
                 qPrintable(QString::number(relay.forwarded)));
    }

    // The line drops while the first message is on its way. Cut in the middle of it, the
    // message is reported not stored (the server keeps no part of an APPEND it did not
    // finish); cut once it was sent but before the server confirmed it, the program looks
    // for it over a new connection and stores it once. The next one goes over a new
    // connection either way.
    void connectionCut_data()
    {
        QTest::addColumn<int>("drop");
        QTest::addColumn<bool>("firstStored");
        QTest::newRow("mid-APPEND") << int(DroppingRelay::Drop::Now) << false;
        QTest::newRow("before the server confirms")
            << int(DroppingRelay::Drop::ClientsRest) << true;
    }

    void connectionCut()
    {
        QFETCH(int, drop);
        QFETCH(bool, firstStored);
        DroppingRelay relay(m_port, 1000000, DroppingRelay::Drop(drop));
        useAccount(relay.serverPort(), m_fingerprint);
        ScriptedDialogs dialogs;
        dialogs.expectPassword(QStringLiteral("Password for"), DovecotServer::Password, false);
        const QString archive = makeArchive(m_files.filePath("large"), 8000000);
        QVERIFY(!archive.isEmpty());
        const QStringList failures = run(
            dialogs, QStringLiteral("Line cut, %1").arg(QString::fromUtf8(QTest::currentDataTag())),
            {"bob@example.org", "carol@example.net"}, archive);
        QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
        QVERIFY(relay.dropped);
        QCOMPARE(failures.size(), 2);
        if (firstStored) {
            QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0]));
        } else {
            QVERIFY2(failures[0].startsWith(
                         QStringLiteral("The connection to localhost:%1").arg(relay.serverPort())),
                     qPrintable(failures[0]));
            QVERIFY2(failures[0].contains(QStringLiteral(
                         "while the message was being stored. The server keeps no part")),
                     qPrintable(failures[0]));
        }
        QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1]));
    }
};

QTEST_GUILESS_MAIN(TestImapWindows)
#include "tst_imapwindows.moc"

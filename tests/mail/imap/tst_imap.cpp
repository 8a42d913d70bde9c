/*
 * Tests that the program stores one draft per recipient on a local Dovecot server over TLS or
 * STARTTLS. Each test builds an ImapWindow, lists the dialogs it expects, clicks, and then reads
 * the folder back through readDrafts as JSON. CuttingRelay sits between program and server where a
 * test must count the bytes sent or cut a connection. initTestCase makes the certificates, the
 * test's own home and keyring. cleanup checks after each test that no run is left under way.
 */
#include "tst_imap.h"

#include "composewindow.h"
#include "currentrun.h"
#include "dovecotserver.h"
#include "imap/mailboxname.h"
#include "imapwindow.h"
#include "listview.h"
#include "mailfixture.h"
#include "passworddialog.h"
#include "progressbar.h"
#include "qtdialogs.h"
#include "secretsearch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {
using Kind = TestCertificates::Kind;

// initTestCase points this at m_output. From then on every Qt message is kept for the password
// search and still printed to stderr.
QByteArrayList* s_output = nullptr;
void recordOutput(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (s_output)
        s_output->append(text.toUtf8());
    fprintf(stderr, "%s\n", qPrintable(text));
}

// Text that is not a JSON array gives an empty array, so size checks then see 0 messages.
QJsonArray drafts(const DovecotServer& server, const TestCertificates& certificates,
                  const QString& folder = QStringLiteral("Drafts"))
{
    return QJsonDocument::fromJson(readDrafts(server, certificates, folder)).array();
}

QStringList shownTexts(const ScriptedDialogs& dialogs)
{
    QStringList texts;
    for (const auto& shown : dialogs.shown())
        texts << shown.text;
    return texts;
}

// The password box with this prompt, as the program shows it, asks for a width that fits
// the screen and shows all of its text, ownLine whole on a line of its own.
void verifyPasswordBox(const QString& prompt, const QString& ownLine)
{
    // The dialog is built from the prompt exactly as the program displays it.
    PasswordDialog dialog(QtDialogs::displayText(prompt), true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto* label = dialog.findChild<QLabel*>("promptLabel");
    QVERIFY(label);
    const auto widths = [](const QWidget& widget) {
        return QStringLiteral("%1 (hint %2, at least %3)")
            .arg(widget.width())
            .arg(widget.sizeHint().width())
            .arg(widget.minimumSizeHint().width());
    };
    // 700 pixels is the ceiling on the width the box may ask for, both preferred and minimum.
    QVERIFY2(dialog.sizeHint().width() <= 700 && dialog.minimumSizeHint().width() <= 700,
             qPrintable(widths(dialog)));
    QVERIFY(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    QVERIFY(dialog.rect().contains(label->geometry()));
    // Its longest unbroken piece fits the label's width, which would cut off a longer
    // one at its edge; and the label is tall enough for every line.
    QVERIFY2(label->minimumSizeHint().width() <= label->contentsRect().width(),
             qPrintable(widths(*label)));
    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(label->height())
                            .arg(label->heightForWidth(label->width()))));
    // ownLine must fit unbroken in the label's width, so it shows whole on a line of its own.
    QVERIFY2(label->fontMetrics().horizontalAdvance(ownLine) <= label->contentsRect().width(),
             qPrintable(widths(*label)));
}

// Forwards connections to the server and counts what the client sends; the first one
// is cut once the client has sent cutAfter bytes.
class CuttingRelay : public QTcpServer
{
public:
    // No qint64 count can exceed this, so a relay made with it only forwards and counts.
    static constexpr qint64 Never = std::numeric_limits<qint64>::max();
    CuttingRelay(quint16 target, qint64 cutAfter) : m_target(target), m_cutAfter(cutAfter)
    {
        // Port 0 lets the system pick a free port; serverPort() then tells the test where to
        // connect.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting clients, so all of them are
            // taken.
            while (QTcpSocket* client = nextPendingConnection())
                relay(client);
        });
    }
    bool cut = false;
    qint64 forwarded = 0; // on all connections

private:
    void relay(QTcpSocket* client)
    {
        // The server socket is a child of the client socket, so it is deleted along with it.
        auto* server = new QTcpSocket(client);
        // Only the first connection can be cut; every later one is forwarded unharmed.
        const bool cutThis = !m_cutDone;
        m_cutDone = true;
        // The per-connection count lives on the heap so every lambda can share it, and it is freed
        // with the client.
        auto* forwarded = new qint64(0);
        connect(client, &QObject::destroyed, [forwarded] { delete forwarded; });
        server->connectToHost(QHostAddress::LocalHost, m_target);
        connect(client, &QTcpSocket::readyRead, server, [=, this] {
            if (server->state() != QAbstractSocket::ConnectedState)
                server->waitForConnected(5000);
            const QByteArray bytes = client->readAll();
            *forwarded += bytes.size();
            this->forwarded += bytes.size();
            server->write(bytes);
            // The count includes the chunk that crosses the limit. With cutAfter 1,000,000, reads
            // of 999,000 and then 4,000 bytes cut the connection at 1,003,000.
            if (cutThis && *forwarded > m_cutAfter) {
                cut = true;
                server->abort();
                client->abort();
            }
        });
        connect(server, &QTcpSocket::readyRead, client, [=] { client->write(server->readAll()); });
        // Either side ending closes the other. The client's deleteLater frees the server socket
        // and the counter with it.
        connect(server, &QTcpSocket::disconnected, client, [=] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, [=] {
            server->disconnectFromHost();
            client->deleteLater();
        });
    }
    quint16 m_target;
    qint64 m_cutAfter;
    bool m_cutDone = false;
};

} // namespace

void verifyWhole(const QJsonArray& messages, const QByteArray& fileHash)
{
    QSet<QString> messageIds;
    for (const QJsonValue& value : messages) {
        const QJsonObject message = value.toObject();
        QCOMPARE(message["subject"].toString(), QStringLiteral("Fotos für dich"));
        QCOMPARE(message["body"].toString(), QStringLiteral("Hello,\nhere they are.\n"));
        QVERIFY(message["unsent"].isNull());
        QVERIFY(message["flags"].toArray().contains(QStringLiteral("\\Draft")));
        // A message without a Message-ID adds an empty string here, which the check below rejects.
        messageIds << message["messageId"].toString();
        const QJsonArray attachments = message["attachments"].toArray();
        QCOMPARE(attachments.size(), 1);
        // The message's one attachment must be Files.zip, and it must hold notes.txt with the hash
        // of the content given.
        QCOMPARE(attachments[0].toObject()["filename"].toString(), QStringLiteral("Files.zip"));
        QCOMPARE(attachments[0].toObject()["files"].toObject()["notes.txt"].toString(),
                 QString::fromLatin1(fileHash));
    }
    // Each carries a Message-ID of its own.
    QCOMPARE(messageIds.size(), messages.size());
    QVERIFY(!messageIds.contains(QString()));
}

ImapTest::ImapTest() = default;
ImapTest::~ImapTest() = default;

void ImapTest::initTestCase()
{
    s_output = &m_output;
    qInstallMessageHandler(recordOutput);
    // Checks /usr/sbin and /usr/bin as well as PATH, since the server is often installed outside a
    // user's PATH.
    QVERIFY2(!QStandardPaths::findExecutable("dovecot", {"/usr/sbin", "/usr/bin"}).isEmpty() ||
                 !QStandardPaths::findExecutable("dovecot").isEmpty(),
             "dovecot-imapd is not installed");
    qputenv("PATH", qgetenv("PATH") + ":/usr/sbin");
    QDir(m_folder.path()).mkpath("certificates");
    m_certificates = std::make_unique<TestCertificates>(m_folder.filePath("certificates"));
    QVERIFY2(m_certificates->made, "openssl could not make the test certificates");

    QVERIFY(trustAuthority(*m_certificates));

    // A keyring of the test's own on its private session bus.
    QVERIFY2(!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty(), "no private session bus");
    useOwnHome(m_folder.filePath("home"));
    QVERIFY2(startKeyring(), "gnome-keyring is not installed");
}

void ImapTest::cleanup()
{
    // Every test must end with its run finished, or the next test would start beside it.
    QVERIFY(!CurrentRun::underWay());
}

void ImapTest::storesEachMessageAsDraft_data()
{
    // Enums are stored as int columns and cast back in the test.
    QTest::addColumn<int>("security");
    QTest::addColumn<int>("certificate");
    QTest::newRow("tls") << int(Security::Tls) << int(Kind::Trusted);
    QTest::newRow("starttls") << int(Security::StartTls) << int(Kind::Trusted);
    // The self-signed certificate is accepted only because its fingerprint is set in
    // ImapTrustedCertificate.
    QTest::newRow("own certificate, pinned") << int(Security::Tls) << int(Kind::SelfSigned);
}

void ImapTest::storesEachMessageAsDraft()
{
    QFETCH(int, security);
    QFETCH(int, certificate);
    DovecotServer server(*m_certificates, {Kind(certificate)});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    // TLS connects to the TLS port; STARTTLS starts on the plain port and upgrades there.
    const quint16 port =
        Security(security) == Security::Tls ? server.tlsPort() : server.plainPort();
    ImapWindow w(port, Security(security), {"Bob Example <bob@example.org>", "carol@example.net"});
    if (Kind(certificate) == Kind::SelfSigned)
        w.setMailSetting("ImapTrustedCertificate", m_certificates->fingerprint(Kind::SelfSigned));
    const QString serverName = Security(security) == Security::Tls
                                   ? QStringLiteral("localhost:%1").arg(port)
                                   : QStringLiteral("localhost:%1").arg(port);

    w.services.dialogs.expectPassword("Password for ann@example.com on " + serverName,
                                      DovecotServer::Password, true);
    w.services.dialogs.expectMessage(where(2, port));
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    // The server's login count may lag behind the run, so QTRY waits up to 15 s for it.
    QTRY_COMPARE_WITH_TIMEOUT(server.logins(), 1, 15000);
    // The first prompt must have offered to remember the password, and it was answered yes.
    QCOMPARE(w.services.dialogs.shown().first().defaultAnswer, QStringLiteral("remember offered"));

    QJsonArray messages = drafts(server, *m_certificates);
    QCOMPARE(messages.size(), 2);
    // Drafts come back in recipient order.
    QCOMPARE(messages[0].toObject()["to"].toString(),
             QStringLiteral("Bob Example <bob@example.org>"));
    QCOMPARE(messages[1].toObject()["to"].toString(), QStringLiteral("carol@example.net"));
    verifyWhole(messages, w.fileHash);
    w.verifyReset();
    QVERIFY(w.leftBehind().isEmpty());

    // The next run takes the password from the keyring, and logs in once again.
    w.services.dialogs.reset();
    w.services.dialogs.expectMessage(where(2, port));
    // Only the closing message is expected this time: a second password prompt would fail
    // allShown.
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QTRY_COMPARE_WITH_TIMEOUT(server.logins(), 1 + 1 + 1,
                              15000); // the reader logged in once in between
    QCOMPARE(drafts(server, *m_certificates).size(), 4);
}

void ImapTest::nothingSentWhenTheAccountCannotBeUsed_data()
{
    QTest::addColumn<int>("certificate");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("draftsFolder");
    // Any value after the first '=' stays part of the value.
    QTest::addColumn<QString>("setting"); // "" or KEY=VALUE
    QTest::addColumn<int>("security");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QStringList>("says");
    const int tls = int(Security::Tls), starttls = int(Security::StartTls);
    // When listening is false the window is pointed at freePort(), where nothing answers.
    QTest::newRow("not listening") << int(Kind::Trusted) << true << true << "" << tls << false
                                   << false << QStringList{"could not connect to localhost:"};
    QTest::newRow("certificate for another name")
        << int(Kind::OtherName) << true << true << "" << tls << true << false
        << QStringList{"certificate could not be trusted", "host name", "fingerprint is",
                       "Nothing was sent."};
    QTest::newRow("own certificate, not pinned")
        << int(Kind::SelfSigned) << true << true << "" << tls << true << false
        << QStringList{"certificate could not be trusted", "self-signed", "fingerprint is"};
    QTest::newRow("own certificate, another pinned")
        << int(Kind::SelfSigned) << true << true
        << "ImapTrustedCertificate=SHA256:" + QString(64, QLatin1Char('a')) << tls << true << false
        << QStringList{"certificate could not be trusted", "fingerprint is"};
    QTest::newRow("STARTTLS refused")
        << int(Kind::Trusted) << false << true << "" << starttls << true << false
        << QStringList{"does not offer STARTTLS", "never sends"};
    QTest::newRow("no Drafts folder") << int(Kind::Trusted) << true << false << "" << tls << true
                                      << true << QStringList{"has no Drafts folder"};
    QTest::newRow("named folder missing")
        << int(Kind::Trusted) << true << true << "ImapDraftsFolder=Entwürfe" << tls << true << true
        << QStringList{"The folder \"Entwürfe\" does not exist", "does not create folders"};
    // The security setting is rejected before any connection is made, so nothing logs in.
    QTest::newRow("plain text asked for")
        << int(Kind::Trusted) << true << true << "ImapSecurity=none" << tls << false << false
        << QStringList{"must be tls (port 993) or starttls"};
}

void ImapTest::nothingSentWhenTheAccountCannotBeUsed()
{
    QFETCH(int, certificate);
    QFETCH(bool, tls);
    QFETCH(bool, draftsFolder);
    QFETCH(QString, setting);
    QFETCH(int, security);
    QFETCH(bool, listening);
    QFETCH(bool, loggedIn);
    QFETCH(QStringList, says);
    DovecotServer server(*m_certificates, {Kind(certificate), tls, draftsFolder});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    const quint16 port = !listening                            ? freePort()
                         : Security(security) == Security::Tls ? server.tlsPort()
                                                               : server.plainPort();
    ImapWindow w(port, Security(security), {"bob@example.org", "carol@example.net"});
    if (!setting.isEmpty())
        w.setMailSetting(setting.section('=', 0, 0), setting.section('=', 1));
    if (loggedIn)
        w.services.dialogs.expectPassword("Password for", DovecotServer::Password, false);
    w.services.dialogs.expectMessage({});
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    const QString said = w.services.dialogs.shown().last().text;
    for (const QString& part : says)
        QVERIFY2(said.contains(part, Qt::CaseInsensitive), qPrintable(said));
    if (said.contains("fingerprint is"))
        QVERIFY2(said.contains(m_certificates->fingerprint(Kind(certificate)).mid(7)),
                 qPrintable(said));
    QTRY_COMPARE_WITH_TIMEOUT(server.logins(), loggedIn ? 1 : 0, 15000);
    // Nothing half-made: no archive, no message.
    QVERIFY(w.leftBehind().isEmpty());
    if (tls && draftsFolder)
        QCOMPARE(drafts(server, *m_certificates).size(), 0);
}

void ImapTest::wrongPasswordThenRight()
{
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    ImapWindow w(server.tlsPort(), Security::Tls, {"bob@example.org"});
    // The first prompt gets a wrong password with remember on; the second shows the server's
    // refusal and gets the right one.
    w.services.dialogs.expectPassword("Password for", "not-the-password", true);
    w.services.dialogs.expectPassword("did not accept the password: Authentication failed.",
                                      DovecotServer::Password, false);
    w.services.dialogs.expectMessage(where(1, server.tlsPort()));
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(drafts(server, *m_certificates).size(), 1);

    // Neither the wrong password nor the right one (not to be remembered) was kept.
    w.services.dialogs.reset();
    // The third run's prompt is answered with nothing, which shows that no password was stored.
    w.services.dialogs.expectPassword("Password for", {}, false);
    w.services.dialogs.expectMessage("No password was given for ann@example.com on localhost:" +
                                     QString::number(server.tlsPort()) +
                                     ", so nothing was stored there.");
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QCOMPARE(drafts(server, *m_certificates).size(), 1);
}

void ImapTest::longRefusalLeavesThePasswordBoxReadable()
{
    // Dovecot passes on about 4 KB of an account's refusal.
    const QString refusal(4000, QLatin1Char('q'));
    // A refusal of 4000 characters tests how the prompt handles very long server text.
    DovecotServer server(*m_certificates, {.refusal = refusal});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    ImapWindow w(server.tlsPort(), Security::Tls, {"bob@example.org"});
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, false);
    // The second prompt is answered with nothing, so the run ends without storing.
    w.services.dialogs.expectPassword("did not accept the password: qqq", {}, false);
    w.services.dialogs.expectMessage("No password was given for ann@example.com on localhost:" +
                                     QString::number(server.tlsPort()) +
                                     ", so nothing was stored there.");
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));

    // The server's words are cut to a few lines.
    const QString prompt = w.services.dialogs.shown().at(1).text;
    // At most 300 'q's may remain, and an ellipsis must mark where the text was shortened.
    QVERIFY2(prompt.count('q') <= 300 && prompt.contains(QStringLiteral("q\u2026")),
             qPrintable(prompt));
    const QString ownLine =
        QStringLiteral("Password for ann@example.com on localhost:%1:").arg(server.tlsPort());
    QVERIFY(prompt.contains(ownLine));
    // The shortened prompt must also fit on screen and show its own line whole.
    verifyPasswordBox(prompt, ownLine);
}

void ImapTest::serverRefusesSomeMessages_data()
{
    QTest::addColumn<int>("quotaKilobytes");
    QTest::addColumn<int>("largestKilobytes");
    QTest::addColumn<int>("made");
    QTest::addColumn<QString>("reason");
    // Each message is about 540 KB.
    QTest::newRow("quota runs out part-way") << 1300 << 0 << 2 << "Quota exceeded";
    QTest::newRow("larger than the server takes") << 100000 << 300 << 0 << "larger than";
}

void ImapTest::serverRefusesSomeMessages()
{
    QFETCH(int, quotaKilobytes);
    QFETCH(int, largestKilobytes);
    QFETCH(int, made);
    QFETCH(QString, reason);
    DovecotServer::Options options;
    options.quotaKilobytes = quotaKilobytes;
    options.largestKilobytes = largestKilobytes;
    DovecotServer server(*m_certificates, options);
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    const QStringList recipients{"a@example.org", "b@example.org", "c@example.org",
                                 "d@example.org"};
    ImapWindow w(server.tlsPort(), Security::Tls, recipients, randomBytes(400000));
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    for (int refused = made; refused < recipients.size(); ++refused)
        w.services.dialogs.expectApplicationError();
    w.services.dialogs.expectMessage({});
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    const QString closing = w.services.dialogs.shown().last().text;
    QVERIFY2(closing.startsWith(QStringLiteral("Messages made: %1 of 4.").arg(made)),
             qPrintable(closing));
    // Messages are made in recipient order, so the first refusal is the recipient at index made.
    const QString firstRefused = recipients.at(made);
    QVERIFY2(closing.contains("For " + firstRefused + ": localhost:" +
                              QString::number(server.tlsPort()) + " did not store the message: "),
             qPrintable(closing));
    QVERIFY2(closing.contains(reason), qPrintable(closing));
    QVERIFY2(closing.contains("For d@example.org:"), qPrintable(closing));
    if (made > 0)
        QVERIFY2(closing.endsWith(where(made, server.tlsPort())), qPrintable(closing));
    QVERIFY(!closing.contains("Done."));
    const QJsonArray messages = drafts(server, *m_certificates);
    QCOMPARE(messages.size(), made);
    verifyWhole(messages, w.fileHash);
    QTRY_COMPARE_WITH_TIMEOUT(server.logins(), 2, 15000); // the run's and the reader's
}

void ImapTest::connectionCutDuringUpload()
{
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    // The first connection is cut early in the first message, which is about 11 MB: far
    // more than the system's buffers hold, so that the program is still sending it.
    CuttingRelay relay(server.tlsPort(), 1000000);
    ImapWindow w(relay.serverPort(), Security::Tls, {"bob@example.org", "carol@example.net"},
                 randomBytes(8000000));
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    w.services.dialogs.expectApplicationError();
    w.services.dialogs.expectMessage({});
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QVERIFY(relay.cut);
    const QString closing = w.services.dialogs.shown().last().text;
    // The cut message is reported in the closing text, not stored, and the other one is made.
    QVERIFY2(closing.startsWith("Messages made: 1 of 2."), qPrintable(closing));
    QVERIFY2(closing.contains("For bob@example.org: The connection to localhost:"),
             qPrintable(closing));
    QVERIFY2(closing.contains("while the message was being stored. The server keeps no part"),
             qPrintable(closing));
    const QJsonArray messages = drafts(server, *m_certificates);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].toObject()["to"].toString(), QStringLiteral("carol@example.net"));
    verifyWhole(messages, w.fileHash);
}

void ImapTest::eachBodyCrossesTheNetworkOnce_data()
{
    QTest::addColumn<bool>("catenate");
    QTest::addColumn<bool>("deleteFirst");
    QTest::addColumn<int>("sentWhole"); // messages whose body went over the network
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("folder"); // ImapDraftsFolder
    // With CATENATE only the first body crosses the network. Without it all 3 do.
    QTest::newRow("server puts messages together") << true << false << 1 << 3 << "";
    QTest::newRow("server without CATENATE") << false << false << 3 << 3 << "";
    // The user deletes the first draft while the run goes on: the next message is sent
    // whole, and the last one is put together from that.
    QTest::newRow("first draft deleted meanwhile") << true << true << 2 << 2 << "";
    // The folder's name in the URL that names the first message is escaped UTF-8.
    QTest::newRow("folder name to escape") << true << false << 1 << 3 << "Mes brouillons;été";
}

void ImapTest::eachBodyCrossesTheNetworkOnce()
{
    QFETCH(bool, catenate);
    QFETCH(bool, deleteFirst);
    QFETCH(int, sentWhole);
    QFETCH(int, kept);
    QFETCH(QString, folder);
    DovecotServer::Options options;
    options.catenate = catenate;
    options.otherFolder = folder;
    DovecotServer server(*m_certificates, options);
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    // The relay never cuts here; it only counts what the program sends.
    CuttingRelay relay(server.tlsPort(), CuttingRelay::Never);
    // About 2.7 MB a message.
    const qint64 messageSize = 2700000;
    ImapWindow w(relay.serverPort(), Security::Tls,
                 {"bob@example.org", "carol@example.net", "dave@example.com"},
                 randomBytes(2000000));
    if (!folder.isEmpty())
        w.setMailSetting("ImapDraftsFolder", folder);
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    // A named folder changes the closing text to quote the folder's name.
    w.services.dialogs.expectMessage(
        folder.isEmpty() ? where(3, relay.serverPort())
                         : QStringLiteral("3 messages are in the folder \"%1\" of ann@example.com "
                                          "on localhost:%2.")
                               .arg(folder)
                               .arg(relay.serverPort()));
    // The bar reaches 66 as the second message begins, once the first is stored.
    bool deleted = false;
    if (deleteFirst)
        QObject::connect(w.form.progressBar1(), &QProgressBar::valueChanged, [&](int value) {
            if (!deleted && value >= 60)
                deleted = server.emptyDrafts();
        });
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    // The deletion must have happened exactly in the rows that ask for it.
    QCOMPARE(deleted, deleteFirst);
    // For sentWhole = 1, between 2,700,000 and 4,050,000 bytes must pass. The half message of
    // slack covers commands and the parts sent for messages put together on the server.
    QVERIFY2(relay.forwarded > sentWhole * messageSize &&
                 relay.forwarded < sentWhole * messageSize + messageSize / 2,
             qPrintable(QString::number(relay.forwarded)));
    const QJsonArray messages =
        drafts(server, *m_certificates,
               folder.isEmpty() ? QStringLiteral("Drafts") : MailboxName::encode(folder));
    QCOMPARE(messages.size(), kept);
    // The last recipient's draft is present in every row, including the one with a deletion.
    QCOMPARE(messages.last().toObject()["to"].toString(), QStringLiteral("dave@example.com"));
    verifyWhole(messages, w.fileHash);
}

void ImapTest::closeDuringUploadDropsTheMessageNotYetSent()
{
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    ImapWindow w(server.tlsPort(), Security::Tls, {"bob@example.org", "carol@example.net"},
                 randomBytes(8000000));
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    w.services.dialogs.expectYesNo("Messages are still being prepared. Stop and close?", true);
    // The stopped message shows no box of its own: the user asked for the stop.
    // The close comes while the first message is on its way: the bar is part-way. The
    // bar's own signal brings it, so that no upload is too quick to be caught.
    bool closed = false;
    // The close is asked for while the first message is part-way, with the bar between 5 and 45.
    // The question is answered Yes, as expected above.
    QObject::connect(w.form.progressBar1(), &QProgressBar::valueChanged, [&](int value) {
        if (!closed && CurrentRun::underWay() && value > 5 && value < 45)
            closed = CurrentRun::mayClose(w.services.dialogs);
    });
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QVERIFY(closed);
    // No draft is stored: the first was stopped and the second never begun.
    QCOMPARE(drafts(server, *m_certificates).size(), 0);
}

void ImapTest::twoHundredRecipientsOneLogin()
{
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    QStringList recipients;
    for (int i = 1; i <= 200; ++i)
        recipients << QStringLiteral("person%1@example.org").arg(i);
    ImapWindow w(server.tlsPort(), Security::Tls, recipients);
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    w.services.dialogs.expectMessage(where(200, server.tlsPort()));
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    // All 200 messages are stored after a single login.
    QTRY_COMPARE_WITH_TIMEOUT(server.logins(), 1, 15000);
    const QJsonArray messages = drafts(server, *m_certificates);
    QCOMPARE(messages.size(), 200);
    QStringList addressed;
    for (const QJsonValue& message : messages)
        addressed << message.toObject()["to"].toString();
    // The drafts must come back in the same order as the recipients.
    QCOMPARE(addressed, recipients);
    verifyWhole(messages, w.fileHash);
}

void ImapTest::largeMessageMovesTheBar()
{
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    // Random bytes do not shrink: a 25 MB message once in base64.
    ImapWindow w(server.tlsPort(), Security::Tls, {"bob@example.org"}, randomBytes(18500000));
    BarRecorder bar(*w.form.progressBar1());
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    w.services.dialogs.expectMessage(where(1, server.tlsPort()));
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QStringList partWay;
    for (const QString& seen : bar.seen) {
        // Each recorded entry starts with the bar's value.
        const int value = seen.section(' ', 0, 0).toInt();
        if (value > 0 && value < 100)
            partWay << seen;
    }
    // At least three values strictly between 0 and 100 show that the bar moved during the upload.
    QVERIFY2(partWay.size() >= 3, qPrintable(bar.seen.join(" | ")));
    const QJsonArray messages = drafts(server, *m_certificates);
    QCOMPARE(messages.size(), 1);
    verifyWhole(messages, w.fileHash);
}

void ImapTest::passwordIsNowhereButTheKeyring()
{
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    ImapWindow w(server.tlsPort(), Security::Tls, {"bob@example.org"});
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    w.services.dialogs.expectMessage(where(1, server.tlsPort()));
    // Every process's command line, looked at while the run works.
    ProcessWatch commandLines(QStringLiteral("cmdline"));
    w.click();
    commandLines.stop();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    // An empty watch would make the checks below pass without looking at anything.
    QVERIFY(!commandLines.seen.isEmpty());

    const QByteArray password = DovecotServer::Password.toUtf8();
    for (const QByteArray& line : commandLines.seen)
        QVERIFY2(!line.contains(password), line.constData());
    // m_output holds every Qt message since initTestCase.
    for (const QByteArray& line : m_output)
        QVERIFY2(!line.contains(password), line.constData());
    for (const QString& text : shownTexts(w.services.dialogs))
        QVERIFY(!text.contains(DovecotServer::Password));
    // Files: the settings, the run's folders, the home folder with the keyring's own
    // (encrypted) files, the server's log.
    const FilesSearched searched =
        searchFiles({w.services.tempPath({}), m_folder.filePath("home"), server.folder()}, password,
                    {server.folder() + "/users"}); // but the server's own password file
    QVERIFY2(searched.holding.isEmpty(), qPrintable(searched.holding.join(' ')));
    // More than three files read shows the search actually found files.
    QVERIFY(searched.count > 3);
    // The settings file exists, so it was among the files searched.
    QVERIFY(QFile::exists(w.services.settingsFile()));
}

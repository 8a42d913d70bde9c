#include "currentrun.h"
#include "droppingrelay.h"
#include "imap/imapconnection.h"
#include "imapwindow.h"
#include "tst_imap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

// The line drops once a message was sent whole, before the server's answer: whether the
// server kept it is looked up by its Message-ID over a fresh login.

namespace {
using Drop = DroppingRelay::Drop;
// Each message is about 830 KB; the first is well under way past this.
constexpr qint64 PartWay = 400000;

QJsonArray draftsIn(const DovecotServer& server, const TestCertificates& certificates)
{
    return QJsonDocument::fromJson(readDrafts(server, certificates)).array();
}

QStringList addressees(const QJsonArray& messages)
{
    QStringList to;
    for (const QJsonValue& message : messages)
        to << message.toObject()["to"].toString();
    return to;
}
} // namespace

void ImapTest::lineDropsBeforeTheServerConfirms_data()
{
    QTest::addColumn<int>("drop");
    QTest::addColumn<bool>("reconnects");
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<QString>("says"); // "" when the run ends clean
    const QStringList two{"bob@example.org", "carol@example.net"};
    // Stored: it counts as made, and is not stored twice.
    QTest::newRow("the server kept it") << int(Drop::Answer) << true << two << "";
    // Not stored: it is stored again.
    QTest::newRow("the server never got its end") << int(Drop::ClientsRest) << true << two << "";
    // No fresh login: it may be there.
    QTest::newRow("no way back to look")
        << int(Drop::Answer) << false << QStringList{"bob@example.org"}
        << "after the message had been sent, before the server confirmed it. It may be in the "
           "Drafts folder of ann@example.com on localhost:%1 all the same, as Parcelwick could "
           "not look there again. Look there before you send it again.";
}

void ImapTest::lineDropsBeforeTheServerConfirms()
{
    QFETCH(int, drop);
    QFETCH(bool, reconnects);
    QFETCH(QStringList, recipients);
    QFETCH(QString, says);
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    DroppingRelay relay(server.tlsPort(), PartWay, Drop(drop), reconnects);
    ImapWindow w(relay.serverPort(), Security::Tls, recipients, randomBytes(600000));
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    w.services.dialogs.expectMessage(says.isEmpty() ? where(recipients.size(), relay.serverPort())
                                                    : QString());
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QVERIFY(relay.dropped);
    const QString closing = w.services.dialogs.shown().last().text;
    if (!says.isEmpty()) {
        QVERIFY2(closing.endsWith(says.arg(relay.serverPort())), qPrintable(closing));
    }
    const QJsonArray messages = draftsIn(server, *m_certificates);
    QCOMPARE(addressees(messages), recipients);
    verifyWhole(messages, w.fileHash);
    if (reconnects)
        QCOMPARE(relay.connections, 2);
}

void ImapTest::stopOnceTheMessageWasSent_data()
{
    QTest::addColumn<int>("drop");
    QTest::newRow("the answer comes") << int(Drop::AnswerLate);
    QTest::newRow("the line drops, the server kept it") << int(Drop::AnswerHeldLost);
}

void ImapTest::stopOnceTheMessageWasSent()
{
    QFETCH(int, drop);
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    DroppingRelay relay(server.tlsPort(), PartWay, Drop(drop));
    ImapWindow w(relay.serverPort(), Security::Tls, {"bob@example.org", "carol@example.net"},
                 randomBytes(600000));
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    w.services.dialogs.expectYesNo("Messages are still being prepared. Stop and close?", true);
    // The window is closed once the whole first message is out, while its answer is on
    // its way: the message under way ends as one thing, without a box.
    bool closed = false;
    relay.onHeld = [&] { closed = CurrentRun::mayClose(w.services.dialogs); };
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    QVERIFY(closed);
    const QJsonArray messages = draftsIn(server, *m_certificates);
    QCOMPARE(addressees(messages), QStringList{"bob@example.org"});
    verifyWhole(messages, w.fileHash);
    QCOMPARE(relay.connections, Drop(drop) == Drop::AnswerLate ? 1 : 2);
}

void ImapTest::connectionServesWhileTheProgramEnds()
{
    // A window closed during a run ends the program's event loops; the message under way
    // is still seen through, and looked for, on the socket itself.
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    ImapSettings settings;
    settings.host = QStringLiteral("localhost");
    settings.port = server.tlsPort();
    settings.user = DovecotServer::User;
    QString failure;
    ImapConnection::Reply login;
    QByteArrayList listed;
    QTimer::singleShot(0, [&] {
        QCoreApplication::exit(0);
        try {
            ImapConnection connection(settings);
            connection.open();
            login = connection.command({{"LOGIN ", false},
                                        ImapConnection::astring(DovecotServer::User.toUtf8()),
                                        {" ", false},
                                        ImapConnection::astring(DovecotServer::Password.toUtf8())});
            listed = connection.command("LIST \"\" \"*\"").untagged;
            connection.close();
        } catch (const ImapFailure& lost) {
            failure = lost.description();
        }
    });
    QCoreApplication::exec();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(login.ok(), login.text.constData());
    QVERIFY2(listed.join(' ').contains("Drafts"), listed.join(' ').constData());
}

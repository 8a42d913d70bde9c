#include "imap/imapconnection.h"
#include "imap/imapfailure.h"
#include "tst_imap.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {
// An IMAP server that misbehaves as told, on 127.0.0.1 in this process. What it streams
// it writes only as the connection drains, so that it holds little itself, and it counts
// what it sent.
class ScriptedServer : public QTcpServer
{
public:
    struct Script
    {
        QByteArray greeting;
        int trickleMs = 0; // the greeting a byte at a time, this far apart
        QByteArray fill;   // then this, over and over, up to fillBytes
        qint64 fillBytes = 0;
        bool fillAfterCommand = false; // only once the client has sent a line
    };

    explicit ScriptedServer(const Script& script) : m_script(script)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection())
                serve(client);
        });
    }
    qint64 sent = 0;

private:
    void serve(QTcpSocket* client)
    {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::bytesWritten, client, [this, client](qint64 bytes) {
            sent += bytes;
            fillUp(client);
        });
        if (m_script.fillAfterCommand)
            connect(client, &QTcpSocket::readyRead, client, [this, client] {
                if (!client->readAll().contains('\n') || m_filling)
                    return;
                m_filling = true;
                fillUp(client);
            });
        if (m_script.trickleMs <= 0) {
            client->write(m_script.greeting);
            m_filling = !m_script.fillAfterCommand;
            fillUp(client);
            return;
        }
        auto* trickle = new QTimer(client);
        connect(trickle, &QTimer::timeout, client,
                [this, client, trickle, at = qsizetype(0)]() mutable {
                    if (at >= m_script.greeting.size()) {
                        trickle->stop();
                        return;
                    }
                    client->write(m_script.greeting.mid(at++, 1));
                });
        trickle->start(m_script.trickleMs);
    }

    void fillUp(QTcpSocket* client)
    {
        if (!m_filling || m_script.fill.isEmpty() ||
            client->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray chunk =
            m_script.fill.repeated(std::max<qsizetype>(1, 64 * 1024 / m_script.fill.size()));
        while (m_queued < m_script.fillBytes && client->bytesToWrite() < 1024 * 1024) {
            client->write(chunk.left(m_script.fillBytes - m_queued));
            m_queued += std::min<qint64>(chunk.size(), m_script.fillBytes - m_queued);
        }
    }

    Script m_script;
    bool m_filling = false;
    qint64 m_queued = 0;
};

// What opening a connection to the server says; the connection is closed after it.
QString failureOpening(const ScriptedServer& server)
{
    ImapSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.serverPort();
    settings.security = ImapSettings::Security::StartTls;
    settings.user = QStringLiteral("ann@example.com");
    ImapLimits limits;
    limits.idleMs = 1000;
    limits.answerMs = 2000;
    ImapConnection connection(settings, limits);
    try {
        connection.open();
    } catch (const ImapFailure& failure) {
        return connection.isOpen() ? QStringLiteral("(left open) ") + failure.description()
                                   : failure.description();
    }
    return QStringLiteral("(opened)");
}
} // namespace

void ImapLimitsTest::misbehavingServerIsCutShort_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<int>("trickleMs");
    QTest::addColumn<QByteArray>("fill");
    QTest::addColumn<qint64>("fillBytes");
    QTest::addColumn<bool>("fillAfterCommand");
    QTest::addColumn<QString>("says");
    QTest::newRow("literal of 1.5 GB in the greeting")
        << QByteArray("* OK {1500000000}\r\n") << 0 << QByteArray("x") << qint64(1500000000)
        << false << "it sent a literal of 1,500,000,000 bytes where at most 1 MB are read";
    QTest::newRow("plain-text greeting of 500 MB before STARTTLS")
        << QByteArray("* OK ") << 0 << QByteArray("a") << qint64(500000000) << false
        << "it sent a line longer than 1 MB";
    QTest::newRow("5 million untagged lines")
        << QByteArray("* OK ready\r\n") << 0 << QByteArray("* 1 EXISTS\r\n") << qint64(5000000) * 12
        << true << "it sent more than 200,000 lines in one answer";
    // Each byte comes well within the idle limit; the whole never does.
    QTest::newRow("one byte at a time")
        << QByteArray("* OK [CAPABILITY IMAP4rev1 STARTTLS] ready\r\n") << 300 << QByteArray()
        << qint64(0) << false << "its answer did not come within 2 seconds";
}

void ImapLimitsTest::misbehavingServerIsCutShort()
{
    QFETCH(QByteArray, greeting);
    QFETCH(int, trickleMs);
    QFETCH(QByteArray, fill);
    QFETCH(qint64, fillBytes);
    QFETCH(bool, fillAfterCommand);
    QFETCH(QString, says);
    ScriptedServer server({greeting, trickleMs, fill, fillBytes, fillAfterCommand});
    QVERIFY(server.isListening());
    const QString said = failureOpening(server);
    QVERIFY2(
        said.startsWith(
            QStringLiteral("The connection to 127.0.0.1:%1 was lost (").arg(server.serverPort())),
        qPrintable(said));
    QVERIFY2(said.contains(says), qPrintable(said));
    // The program read little of it: what the server got out is what the system buffers
    // hold besides the bound.
    QVERIFY2(server.sent < 48 * 1024 * 1024, qPrintable(QString::number(server.sent)));
}

void ImapLimitsTest::serverWordsAreShownAsTheyStand_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("markup");
    const QByteArray override = "\xE2\x80\xAE"; // U+202E, in UTF-8
    const QByteArray page =
        "<h1>Pay</h1><img src=\"file:///etc/hostname\"><a href=\"https://x.test\">"
        "here</a>";
    QTest::newRow("a greeting that is no IMAP greeting")
        << page + override + QByteArray(3000, 'x') + "\r\n"
        << QByteArray() << QString(page);
    // Before the encryption anyone on the way can answer in the server's place.
    QTest::newRow("the answer to STARTTLS")
        << QByteArray("* OK [CAPABILITY IMAP4rev1 STARTTLS] ready\r\n")
        << "A1 NO " + page + override + QByteArray(3000, 'y') + "\r\n"
        << QString(page);
}

void ImapLimitsTest::serverWordsAreShownAsTheyStand()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, answer);
    QFETCH(QString, markup);
    ScriptedServer server({greeting, 0, answer, answer.size(), true});
    QVERIFY(server.isListening());
    const QString said = failureOpening(server);
    QVERIFY2(said.contains(markup), qPrintable(said));
    QVERIFY2(!said.contains(QChar(0x202E)), qPrintable(said));
    QVERIFY2(said.contains(QChar(0xFFFD)), qPrintable(said));
    // The server's part is cut at 500 characters; the rest is the message's own.
    QVERIFY2(said.size() < 800, qPrintable(QString::number(said.size())));
    QVERIFY(said.contains(QChar(0x2026)));
}

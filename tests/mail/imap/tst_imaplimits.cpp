#include "dovecotserver.h"
#include "imap/imapconnection.h"
#include "imap/imapfailure.h"
#include "tst_imap.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

namespace {
// An IMAP server that misbehaves as told, on 127.0.0.1 in this process. What it streams
// it writes only as the connection drains, so that it holds little itself, and it counts
// what it sent and keeps what it was sent.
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
        QByteArray answer = {};        // to that line, before the fill
        int fillDelayMs = 0;           // between the answer and the fill
        // Set: TLS from the start, with this certificate.
        const TestCertificates* certificates = nullptr;
    };

    explicit ScriptedServer(const Script& script) : m_script(script)
    {
        listen(QHostAddress::LocalHost, 0);
    }
    qint64 sent = 0;
    QByteArray received;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* client = new QSslSocket(this);
        client->setSocketDescriptor(descriptor);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        if (!m_script.certificates) {
            serve(client);
            return;
        }
        const auto kind = TestCertificates::Kind::Trusted;
        client->setLocalCertificate(m_script.certificates->certificate(kind));
        client->setPrivateKey(m_script.certificates->key(kind));
        connect(client, &QSslSocket::encrypted, client, [this, client] { serve(client); });
        client->startServerEncryption();
    }

private:
    void serve(QSslSocket* client)
    {
        connect(client, &QSslSocket::encryptedBytesWritten, client, [this, client](qint64 bytes) {
            sent += bytes;
            fillUp(client);
        });
        connect(client, &QTcpSocket::bytesWritten, client, [this, client](qint64 bytes) {
            if (!client->isEncrypted())
                sent += bytes;
            fillUp(client);
        });
        connect(client, &QTcpSocket::readyRead, client, [this, client] {
            received += client->readAll();
            if (!m_script.fillAfterCommand || !received.contains('\n') || m_answered)
                return;
            m_answered = true;
            client->write(m_script.answer);
            QTimer::singleShot(m_script.fillDelayMs, client, [this, client] {
                m_filling = true;
                fillUp(client);
            });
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

    void fillUp(QSslSocket* client)
    {
        if (!m_filling || m_script.fill.isEmpty() ||
            client->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray chunk =
            m_script.fill.repeated(std::max<qsizetype>(1, 64 * 1024 / m_script.fill.size()));
        while (m_queued < m_script.fillBytes &&
               client->bytesToWrite() + client->encryptedBytesToWrite() < 1024 * 1024) {
            client->write(chunk.left(m_script.fillBytes - m_queued));
            m_queued += std::min<qint64>(chunk.size(), m_script.fillBytes - m_queued);
        }
    }

    Script m_script;
    bool m_filling = false;
    bool m_answered = false;
    qint64 m_queued = 0;
};

ImapSettings settingsFor(const ScriptedServer& server, ImapSettings::Security security)
{
    ImapSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.serverPort();
    settings.security = security;
    settings.user = QStringLiteral("ann@example.com");
    return settings;
}

ImapLimits shortLimits()
{
    ImapLimits limits;
    limits.idleMs = 1000;
    limits.answerMs = 2000;
    return limits;
}

// What opening a connection to the server says; the connection is closed after it.
QString failureOpening(const ScriptedServer& server)
{
    ImapConnection connection(settingsFor(server, ImapSettings::Security::StartTls), shortLimits());
    try {
        connection.open();
    } catch (const ImapFailure& failure) {
        return connection.isOpen() ? QStringLiteral("(left open) ") + failure.description()
                                   : failure.description();
    }
    return QStringLiteral("(opened)");
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What the program read stays little: what the server got out is what the system
// buffers hold besides the bounds, and the program's peak memory hardly grew.
void verifyReadLittle(const ScriptedServer& server, long peakBefore)
{
    QVERIFY2(server.sent < 48 * 1024 * 1024, qPrintable(QString::number(server.sent)));
    const long grownMb = (peakKilobytes() - peakBefore) / 1024;
    QVERIFY2(grownMb < 200, qPrintable(QString::number(grownMb)));
}
} // namespace

ImapLimitsTest::ImapLimitsTest() = default;
ImapLimitsTest::~ImapLimitsTest() = default;

void ImapLimitsTest::initTestCase()
{
    m_certificates = trustedCertificates(m_folder.path());
    QVERIFY2(m_certificates, "openssl could not make the test certificates");
}

void ImapLimitsTest::misbehavingServerIsCutShort_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<int>("trickleMs");
    QTest::addColumn<QByteArray>("answer"); // to the first command; empty: fill at once
    QTest::addColumn<QByteArray>("fill");
    QTest::addColumn<qint64>("fillBytes");
    QTest::addColumn<QString>("says");
    QTest::newRow("literal of 1.5 GB in the greeting")
        << QByteArray("* OK {1500000000}\r\n") << 0 << QByteArray() << QByteArray("x")
        << qint64(1500000000)
        << "it sent a literal of 1,500,000,000 bytes where at most 1 MB are read";
    const QByteArray megabyteLiteral = " {1048576}\r\n" + QByteArray(1024 * 1024, 'g');
    QTest::newRow("2000 literals of 1 MB in the greeting")
        << QByteArray("* OK") << 0 << QByteArray() << megabyteLiteral
        << 2000 * qint64(megabyteLiteral.size()) << "it sent more than 64 KB in its greeting";
    QTest::newRow("plain-text greeting of 500 MB before STARTTLS")
        << QByteArray("* OK ") << 0 << QByteArray() << QByteArray("a") << qint64(500000000)
        << "it sent more than 64 KB in its greeting";
    const QByteArray smallLiteral = " {1000}\r\n" + QByteArray(1000, 'g');
    QTest::newRow("literals in a response not asked for, before STARTTLS")
        << QByteArray("* OK ready\r\n") << 0 << QByteArray("* OK") << smallLiteral
        << 2000 * qint64(smallLiteral.size())
        << "it sent more than 64 KB in a response Parcelwick did not ask for";
    QTest::newRow("5 million untagged lines")
        << QByteArray("* OK ready\r\n") << 0 << QByteArray("* 1 EXISTS\r\n")
        << QByteArray("* 1 EXISTS\r\n") << qint64(5000000) * 12
        << "it sent more than 200,000 lines in one answer";
    // Each byte comes well within the idle limit; the whole never does.
    QTest::newRow("one byte at a time")
        << QByteArray("* OK [CAPABILITY IMAP4rev1 STARTTLS] ready\r\n") << 300 << QByteArray()
        << QByteArray() << qint64(0) << "its answer did not come within 2 seconds";
}

void ImapLimitsTest::misbehavingServerIsCutShort()
{
    QFETCH(QByteArray, greeting);
    QFETCH(int, trickleMs);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, fill);
    QFETCH(qint64, fillBytes);
    QFETCH(QString, says);
    const bool afterCommand = !answer.isEmpty();
    ScriptedServer server({greeting, trickleMs, fill, fillBytes, afterCommand, answer});
    QVERIFY(server.isListening());
    const long peakBefore = peakKilobytes();
    const QString said = failureOpening(server);
    QVERIFY2(
        said.startsWith(
            QStringLiteral("The connection to 127.0.0.1:%1 was lost (").arg(server.serverPort())),
        qPrintable(said));
    QVERIFY2(said.contains(says), qPrintable(said));
    verifyReadLittle(server, peakBefore);
    // Nothing more was sent once the server passed a bound: no LOGOUT, no STARTTLS.
    QCOMPARE(server.received, afterCommand ? QByteArray("A1 CAPABILITY\r\n") : QByteArray());
}

void ImapLimitsTest::serverTalkingBetweenCommandsIsCutShort()
{
    // Past the first command's answer, a response nobody asked for: it grows while the
    // program shows a box, say, and waits on no answer.
    const QByteArray literal = " {1000}\r\n" + QByteArray(1000, 'g');
    ScriptedServer server(
        {"* OK [CAPABILITY IMAP4rev1] ready\r\n", 0, literal, 2000000 * qint64(literal.size()),
         true, "* CAPABILITY IMAP4rev1\r\nA1 OK done\r\n* OK", 200, m_certificates.get()});
    QVERIFY(server.isListening());
    const long peakBefore = peakKilobytes();
    ImapConnection connection(settingsFor(server, ImapSettings::Security::Tls), shortLimits());
    connection.open();
    QTest::qWait(1500);
    QVERIFY(!connection.isOpen());
    try {
        connection.command("NOOP");
        QFAIL("the command was answered");
    } catch (const ImapFailure& failure) {
        QCOMPARE(failure.description(),
                 QStringLiteral("The connection to 127.0.0.1:%1 was lost (it sent more than 64 KB "
                                "in a response Parcelwick did not ask for, far more than any "
                                "answer needs) before a command could be sent.")
                     .arg(server.serverPort()));
    }
    verifyReadLittle(server, peakBefore);
    QCOMPARE(server.received, QByteArray("A1 CAPABILITY\r\n"));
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
    ScriptedServer server({greeting, 0, {}, 0, true, answer});
    QVERIFY(server.isListening());
    const QString said = failureOpening(server);
    QVERIFY2(said.contains(markup), qPrintable(said));
    QVERIFY2(!said.contains(QChar(0x202E)), qPrintable(said));
    QVERIFY2(said.contains(QChar(0xFFFD)), qPrintable(said));
    // The server's part is cut at 500 characters; the rest is the message's own.
    QVERIFY2(said.size() < 800, qPrintable(QString::number(said.size())));
    QVERIFY(said.contains(QChar(0x2026)));
}

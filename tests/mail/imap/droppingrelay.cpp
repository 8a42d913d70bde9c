/*
 * A TCP relay between a client and a local server port that breaks the first connection on purpose
 * once the client has sent more than m_after bytes. Depending on Drop, it cuts at once, forwards
 * up to the mark and cuts after the client falls silent, cuts on the next answer, or holds the
 * answer and then delivers it late or cuts. Each accepted client gets its own server socket, byte
 * counter and held buffer; connections, forwarded and dropped are left for tests to read.
 * laterConnections decides whether later connections are relayed or refused.
 */
#include "droppingrelay.h"

#include <limits>
#include <QTcpSocket>
#include <QTimer>
#ifdef Q_OS_WIN
#include <winsock2.h>
using socketNumber = SOCKET;
#else
#include <sys/socket.h>
using socketNumber = int;
#endif

namespace {
// What the client sends and then stops sending: the rest of a message, then silence.
constexpr int QuietMs = 300;
// How long an answer is held back.
constexpr int HeldMs = 300;
} // namespace

DroppingRelay::DroppingRelay(quint16 target, qint64 after, Drop drop, bool laterConnections)
    : m_target(target), m_after(after), m_drop(drop), m_laterConnections(laterConnections)
{
    // Port 0 lets the system choose; callers read it from serverPort().
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = nextPendingConnection())
            relay(client);
    });
}

void DroppingRelay::cut(QTcpSocket* client, QTcpSocket* server)
{
    dropped = true;
    server->abort();
    client->abort();
}

void DroppingRelay::relay(QTcpSocket* client)
{
    ++connections;
    const bool first = connections == 1;
    // Only the first connection is measured against the mark; later ones are refused unless
    // laterConnections is set.
    if (!first && !m_laterConnections) {
        client->abort();
        client->deleteLater();
        return;
    }
    // As client's child, server is deleted together with client.
    auto* server = new QTcpSocket(client);
    server->connectToHost(QHostAddress::LocalHost, m_target);
    // The lambdas share the counter and buffer through pointers, which are freed when client is
    // destroyed.
    auto* fromClient = new qint64(0);
    auto* held = new QByteArray;
    connect(client, &QObject::destroyed, [fromClient, held] {
        delete fromClient;
        delete held;
    });
    // True once the first connection has forwarded more than m_after client bytes.
    const auto past = [=, this] { return first && *fromClient > m_after; };
    auto* quiet = new QTimer(client);
    quiet->setSingleShot(true);
    quiet->setInterval(QuietMs);
    // With client as the context, the timer's cut cannot run after client is gone.
    connect(quiet, &QTimer::timeout, client, [=, this] { cut(client, server); });

    connect(client, &QTcpSocket::readyRead, server, [=, this] {
        // The client may speak before the server connection completes, so the relay waits up to 5
        // s for it.
        if (server->state() != QAbstractSocket::ConnectedState)
            server->waitForConnected(5000);
        QByteArray bytes = client->readAll();
        // Example: m_after 100 and 80 bytes already sent; 30 more arrive, 110 > 100, so none of
        // the 30 are forwarded, and every later chunk is dropped too.
        if (first && m_drop == Drop::Now && (dropped || *fromClient + bytes.size() > m_after)) {
            // The server goes at once; the client is told the line ended (no reset,
            // which Wine reports only at the client's next read) and what it still
            // sends is read and dropped.
            if (!dropped) {
                dropped = true;
                // Removing server's connections stops its disconnected signal from also closing
                // the client, which should only see its half-closed line.
                server->disconnect();
                server->abort();
                ::shutdown(socketNumber(client->socketDescriptor()), 1);
            }
            return;
        }
        if (first && m_drop == Drop::ClientsRest && *fromClient + bytes.size() > m_after) {
            // The server gets no byte past the mark, however the bytes came.
            bytes.truncate(std::max<qint64>(0, m_after + 1 - *fromClient));
            quiet->start();
        }
        *fromClient += bytes.size();
        forwarded += bytes.size();
        server->write(bytes);
    });
    connect(server, &QTcpSocket::readyRead, client, [=, this] {
        const QByteArray bytes = server->readAll();
        // Answers pass straight through before the mark, after a drop, and in ClientsRest mode.
        if (!past() || dropped || m_drop == Drop::ClientsRest) {
            client->write(bytes);
            return;
        }
        if (m_drop == Drop::Answer) {
            cut(client, server);
            return;
        }
        // Only the first held answer calls onHeld and starts the hold timer; later answers just
        // join the buffer.
        const bool first = held->isEmpty();
        *held += bytes;
        if (!first)
            return;
        if (onHeld)
            onHeld();
        QTimer::singleShot(HeldMs, client, [=, this] {
            if (m_drop == Drop::AnswerLate) {
                client->write(*held);
                // Raising m_after to the maximum keeps past() false, so later answers flow
                // straight through.
                m_after = std::numeric_limits<qint64>::max();
            } else {
                cut(client, server);
            }
        });
    });
    connect(server, &QTcpSocket::disconnected, client, [=] { client->disconnectFromHost(); });
    // deleteLater on client also removes server, its child, and frees the counter and buffer.
    connect(client, &QTcpSocket::disconnected, client, [=] {
        server->disconnectFromHost();
        client->deleteLater();
    });
}

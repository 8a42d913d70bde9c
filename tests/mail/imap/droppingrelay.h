#pragma once

#include <functional>
#include <QTcpServer>

class QTcpSocket;

// Forwards connections to a server on this machine. On the first one, once the client
// has sent more than `after` bytes, the line drops: as the server's answer comes (so the
// server has everything the client sent), or before the rest of what the client sends
// reaches the server; or the answer is held back a moment, onHeld is called, and then
// the answer goes through or the line drops; or the line drops at once. Later connections are
// forwarded unharmed, or refused.
class DroppingRelay : public QTcpServer
{
public:
    enum class Drop
    {
        Answer,         // the server's next answer is lost with the line
        ClientsRest,    // what the client sends next is lost with the line
        AnswerLate,     // the answer is held, then passed on
        AnswerHeldLost, // the answer is held, then lost with the line
        Now             // the line drops at once, in the middle of what the client sends
    };
    DroppingRelay(quint16 target, qint64 after, Drop drop, bool laterConnections = true);

    std::function<void()> onHeld;
    bool dropped = false;
    int connections = 0;
    qint64 forwarded = 0; // bytes the server got from clients, on all connections

private:
    void relay(QTcpSocket* client);
    void cut(QTcpSocket* client, QTcpSocket* server);

    quint16 m_target;
    qint64 m_after;
    Drop m_drop;
    bool m_laterConnections;
};

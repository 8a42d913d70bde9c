// One window per desktop session on Windows: the serving start listens on a named local
// socket whose name holds the user and the session, open to that user alone; a later
// start sends its files there and ends.
#include "singleinstance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <windows.h>

namespace {
constexpr int WaitMs = 5000;

QString socketName(const QString& applicationId)
{
    wchar_t user[257] = {};
    DWORD length = 257;
    ::GetUserNameW(user, &length);
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return QStringLiteral("%1-%2-%3")
        .arg(applicationId, QString::fromWCharArray(user))
        .arg(session);
}

bool handOver(const QString& name, const QList<QUrl>& urls)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(WaitMs))
        return false;
    // Windows lets only the program the user just started take the foreground; this
    // start passes that right on to the window it wakes.
    ::AllowSetForegroundWindow(ASFW_ANY);
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << urls;
    socket.write(message);
    // Both waits count a wait with nothing left to wait for as a failure: the bytes may
    // be written, and the answer may be in, before they are asked.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(WaitMs))
            return false;
    }
    // The server answers once it has the whole list.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(WaitMs))
        return false;
    return socket.read(1) == "1";
}
} // namespace

class SingleInstance::Backend
{
public:
    QLocalServer server;
};

SingleInstance::SingleInstance(const QString& applicationId, QObject* parent)
    : QObject(parent), m_applicationId(applicationId)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::start(const QList<QUrl>& urls)
{
    const QString name = socketName(m_applicationId);
    if (handOver(name, urls))
        return Outcome::HandedOver;
    m_backend = std::make_unique<Backend>();
    QLocalServer& server = m_backend->server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(name))
        return Outcome::Serving; // no hand-over for this window, but it opens
    connect(&server, &QLocalServer::newConnection, this, [this, &server] {
        while (QLocalSocket* client = server.nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                QDataStream in(client);
                in.startTransaction();
                QList<QUrl> received;
                in >> received;
                if (!in.commitTransaction())
                    return; // wait for the rest
                client->write("1");
                client->flush();
                QTimer::singleShot(0, this, [this, received] {
                    if (received.isEmpty())
                        emit activateRequested();
                    else
                        emit openRequested(received);
                });
            });
        }
    });
    return Outcome::Serving;
}

void SingleInstance::bringToFront(QWidget& window)
{
    showInFront(window);
}

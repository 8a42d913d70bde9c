/*
 * Waits on an IMAP socket until the reply reader holds what the caller waits for, the reader
 * fails, the socket goes, the caller stops, or an idle or overall time limit runs out. until runs
 * a local event loop woken by the socket's signals and a timer, and takeArrived hands each read to
 * the reader. spokenTime words a limit for the message, and afterGrace delays a stop request.
 */
#include "imapwait.h"

#include <memory>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslSocket>
#include <QTimer>

namespace ImapWait {
namespace {
// A wait without an event loop looks at its limits this often.
constexpr int SocketWaitSliceMs = 100;

// Without an event loop, waits in 100 ms slices on whichever step the socket is at, so over is
// checked between slices; a socket neither connecting nor connected ends the wait.
void waitOnSocket(QSslSocket& socket, const std::function<bool()>& over)
{
    while (!over()) {
        switch (socket.state()) {
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState:
            socket.waitForConnected(SocketWaitSliceMs);
            break;
        case QAbstractSocket::ConnectedState:
            // The encryption handshake comes first in the TLS modes, then pending writes, then
            // reading.
            if (socket.mode() != QSslSocket::UnencryptedMode && !socket.isEncrypted())
                socket.waitForEncrypted(SocketWaitSliceMs);
            else if (socket.bytesToWrite() > 0 || socket.encryptedBytesToWrite() > 0)
                socket.waitForBytesWritten(SocketWaitSliceMs);
            else
                socket.waitForReadyRead(SocketWaitSliceMs);
            break;
        default:
            return;
        }
    }
}
} // namespace

QString spokenTime(int ms)
{
    // Whole minutes are worded as minutes, anything else as seconds: 120000 gives "2 minutes",
    // 90000 "90 seconds", 1500 "1.5 seconds".
    if (ms >= 60000 && ms % 60000 == 0)
        return ms == 60000 ? QStringLiteral("1 minute")
                           : QStringLiteral("%1 minutes").arg(ms / 60000);
    return ms == 1000 ? QStringLiteral("1 second")
                      : QStringLiteral("%1 seconds").arg(double(ms) / 1000.0);
}

void takeArrived(QSslSocket& socket, ImapReplyReader& reader)
{
    // Once the reader gave up, what comes is dropped rather than left to pile up.
    const QByteArray arrived = socket.readAll();
    if (!reader.failed())
        reader.take(arrived);
}

Result until(QSslSocket& socket, ImapReplyReader& reader, const ImapLimits& limits,
             const std::function<bool()>& done, const std::function<bool()>& stop, int deadlineMs)
{
    // A negative deadline leaves only the idle limit.
    const QDeadlineTimer deadline =
        deadlineMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(deadlineMs);
    // Bytes that came before the wait are read first, so a reply already there ends it without
    // running the loop.
    takeArrived(socket, reader);
    const auto finished = [&] { return reader.failed() || done(); };
    QElapsedTimer idle;
    idle.start();
    bool gone = false;
    const auto over = [&] {
        return finished() || gone || (stop && stop()) || idle.hasExpired(limits.idleMs) ||
               deadline.hasExpired();
    };
    QEventLoop loop;
    const auto check = [&] {
        if (over())
            loop.quit();
    };
    // Reading or writing restarts the idle timer, so the idle limit counts only silence.
    const auto active = [&] {
        idle.restart();
        check();
    };
    const auto ended = [&] {
        gone = true;
        check();
    };
    const QList<QMetaObject::Connection> connections{
        QObject::connect(&socket, &QIODevice::readyRead, &loop,
                         [&] {
                             takeArrived(socket, reader);
                             active();
                         }),
        QObject::connect(&socket, &QIODevice::bytesWritten, &loop, active),
        QObject::connect(&socket, &QSslSocket::encryptedBytesWritten, &loop, active),
        QObject::connect(&socket, &QSslSocket::encrypted, &loop, check),
        QObject::connect(&socket, &QAbstractSocket::connected, &loop, check),
        QObject::connect(&socket, &QAbstractSocket::disconnected, &loop, ended),
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, ended),
    };
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, check);
    // The timer ticks at a fifth of the idle limit, kept within 10 to 200 ms, so an expired limit
    // is noticed while the socket is quiet: 30000 ms gives 200, 20 ms gives 10.
    tick.start(std::min(200, std::max(10, limits.idleMs / 5)));
    if (!over()) {
        loop.exec();
        // Only the program's end stops the loop before the wait is over.
        if (!over())
            waitOnSocket(socket, over);
    }
    // The handlers capture locals, so they must not outlive this call.
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    // Picks up bytes that came just before the socket went.
    takeArrived(socket, reader);
    // A finished reply wins over a stop, and a stop over the time limits; a socket that went is
    // Lost with no reason given.
    if (finished())
        return {Outcome::Done, {}};
    if (stop && stop())
        return {Outcome::Stopped, {}};
    // Checking gone keeps a dropped connection from being worded as a timeout.
    if (!gone && deadline.hasExpired())
        return {Outcome::Lost,
                QStringLiteral("its answer did not come within %1").arg(spokenTime(deadlineMs))};
    if (!gone && idle.hasExpired(limits.idleMs))
        return {Outcome::Lost,
                QStringLiteral("it sent nothing for %1").arg(spokenTime(limits.idleMs))};
    return {Outcome::Lost, {}};
}

std::function<bool()> afterGrace(const std::function<bool()>& stop, int graceMs)
{
    // Shared, so every copy of the returned check counts from when the stop was first seen.
    auto since = std::make_shared<QElapsedTimer>();
    return [stop, graceMs, since] {
        // A stop counts only once graceMs have passed since stop first returned true; that moment
        // is never reset.
        if (!stop || !stop())
            return false;
        if (!since->isValid())
            since->start();
        return since->hasExpired(graceMs);
    };
}

} // namespace ImapWait

// A mail program for the tests that comes up slowly, as a real one does when it is not
// running yet. Started while no copy runs, it becomes the program: it keeps the message
// of its own command line, takes STANDIN_COME_UP_MS to come up, then owns the bus name
// STANDIN_BUS_NAME and takes the messages handed to it. Started while a copy is coming
// up, it refuses (exit 1), as Thunderbird does behind its "not responding" box. Started
// while a copy answers, it hands its message over and ends; STANDIN_REFUSE=N makes it
// end with code N instead and STANDIN_HANG makes it hang. With STANDIN_NO_NAME it owns
// no bus name, as a program in a sandbox may not: once up it says so by a file "up" in
// STANDIN_DIR, and a later start takes its message there. Each message taken is a file in
// STANDIN_DIR holding its arguments, NUL-separated; each start adds a line to "starts".
#include <cstdio>
#include <fcntl.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QObject>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <sys/file.h>
#include <unistd.h>

namespace {
QString folder()
{
    return qEnvironmentVariable("STANDIN_DIR");
}

void keep(const QStringList& arguments)
{
    static int taken = 0;
    QSaveFile file(QStringLiteral("%1/message-%2-%3").arg(folder()).arg(::getpid()).arg(++taken));
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString& argument : arguments)
        file.write(argument.toUtf8() + '\0');
    file.commit();
}

class Program : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.example.StandIn")
public Q_SLOTS:
    void Take(const QStringList& arguments) { keep(arguments); }
    void Quit() { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }
};
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString busName = qEnvironmentVariable("STANDIN_BUS_NAME");
    const bool nameless = qEnvironmentVariableIsSet("STANDIN_NO_NAME");
    const QString upFile = folder() + QStringLiteral("/up");
    {
        QFile starts(folder() + QStringLiteral("/starts"));
        if (starts.open(QIODevice::Append))
            starts.write(QByteArray::number(::getpid()) + '\n');
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus\n");
        return 2;
    }
    if (bus.interface()->isServiceRegistered(busName)) {
        if (qEnvironmentVariableIsSet("STANDIN_HANG"))
            QThread::sleep(3600);
        if (const int code = qEnvironmentVariableIntValue("STANDIN_REFUSE")) {
            std::fprintf(stderr, "warming up\nrefused by the stand-in\n");
            return code;
        }
        QDBusInterface running(busName, QStringLiteral("/"), QStringLiteral("com.example.StandIn"),
                               bus);
        const QDBusReply<void> reply = running.call(QStringLiteral("Take"), arguments);
        return reply.isValid() ? 0 : 3;
    }
    const int lock = ::open(QFile::encodeName(folder() + QStringLiteral("/program.lock")),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (nameless && lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0 && QFile::exists(upFile)) {
        keep(arguments); // handed over through a channel of its own
        return 0;
    }
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "The stand-in is already running, but is not responding.\n");
        return 1;
    }
    const QByteArray pid = QByteArray::number(::getpid());
    if (::ftruncate(lock, 0) != 0 || ::write(lock, pid.constData(), pid.size()) != pid.size())
        return 4;
    keep(arguments);
    QThread::msleep(qEnvironmentVariableIntValue("STANDIN_COME_UP_MS"));
    Program program;
    bus.registerObject(QStringLiteral("/"), &program, QDBusConnection::ExportAllSlots);
    if (nameless) {
        QFile up(upFile);
        if (!up.open(QIODevice::WriteOnly))
            return 5;
    } else if (!bus.registerService(busName)) {
        return 5;
    }
    // Never outlives a test that forgot it.
    QTimer::singleShot(std::chrono::minutes(5), &app, &QCoreApplication::quit);
    return app.exec();
}

#include "main.moc"

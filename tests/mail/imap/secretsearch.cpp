/*
 * Looks for a secret where it should not be, and controls the keyring daemon for tests.
 * ProcessWatch samples the /proc entries of all processes on a timer, and searchFiles reads files
 * under given roots. startKeyring starts the daemon and exports the environment it prints.
 * lockKeyring and unlockKeyring call the Secret Service over the session bus. SilentKeyring stops
 * the daemon with SIGSTOP, and CloseWhileKeyringWaits uses that to close a window while a run
 * waits on the keyring.
 */
#include "secretsearch.h"

#include "composewindow.h"
#include "currentrun.h"
#include "wiring.h"

#include <csignal>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

ProcessWatch::ProcessWatch(const QString& what) : m_what(what)
{
    // Readings are taken only while an event loop runs.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start(20);
}

void ProcessWatch::look()
{
    // Every directory entry is tried, whether it names a process or not. Entries without such a
    // file fail to open and are skipped, and every reading is appended, so repeated readings pile
    // up.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/%2").arg(pid, m_what));
        if (file.open(QIODevice::ReadOnly))
            seen << file.readAll();
    }
}

FilesSearched searchFiles(const QStringList& roots, const QByteArray& secret,
                          const QStringList& skip)
{
    FilesSearched searched;
    for (const QString& root : roots) {
        // Hidden is needed to reach dotfiles. Paths in skip must match the iterator's paths
        // exactly to be left out.
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (skip.contains(path) || !file.open(QIODevice::ReadOnly))
                continue;
            // Counts only the files that were opened, not the skipped ones.
            ++searched.count;
            if (file.readAll().contains(secret))
                searched.holding << path;
        }
    }
    return searched;
}

bool startKeyring()
{
    QProcess keyring;
    keyring.start("gnome-keyring-daemon", {"--unlock", "--components=secrets"});
    if (!keyring.waitForStarted(30000))
        return false;
    keyring.write(KeyringPhrase);
    keyring.closeWriteChannel();
    if (!keyring.waitForFinished(60000))
        return false;
    // Each NAME=VALUE line is set in this process's environment, so a line X=1 sets X to 1. Lines
    // with no '=', or that start with it, are ignored.
    for (const QByteArray& line : keyring.readAllStandardOutput().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            qputenv(line.left(equals).constData(), line.mid(equals + 1));
    }
    return true;
}

namespace {
const QString Secrets = QStringLiteral("org.freedesktop.secrets");
const QString SecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QDBusObjectPath LoginKeyring(QStringLiteral("/org/freedesktop/secrets/collection/login"));

// A secret as the Secret Service passes it: (oayays).
struct Secret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret)
{
    argument.beginStructure();
    // The fields must go in the order the signature (oayays) gives: session path, parameters,
    // value, content type.
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}
} // namespace
Q_DECLARE_METATYPE(Secret)

bool lockKeyring()
{
    QDBusInterface service(Secrets, SecretsPath, QStringLiteral("org.freedesktop.Secret.Service"));
    // Returns true whenever the bus answers with a reply rather than an error.
    return service
               .call(QStringLiteral("Lock"),
                     QVariant::fromValue(QList<QDBusObjectPath>{LoginKeyring}))
               .type() == QDBusMessage::ReplyMessage;
}

bool unlockKeyring()
{
    // The keyring's own way to unlock without its prompt, as its daemon's --unlock does.
    QDBusInterface service(Secrets, SecretsPath, QStringLiteral("org.freedesktop.Secret.Service"));
    // A plain session passes the secret unencrypted. The session path is the reply's second
    // argument, and the secret must name it.
    const QDBusMessage opened = service.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                                             QVariant::fromValue(QDBusVariant(QString())));
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() < 2)
        return false;
    // Registering the type lets QVariant::fromValue(phrase) be marshalled as a D-Bus structure.
    qDBusRegisterMetaType<Secret>();
    const Secret phrase{opened.arguments().at(1).value<QDBusObjectPath>(),
                        {},
                        KeyringPhrase,
                        QStringLiteral("text/plain")};
    QDBusInterface internal(
        Secrets, SecretsPath,
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"));
    return internal
               .call(QStringLiteral("UnlockWithMasterPassword"), QVariant::fromValue(LoginKeyring),
                     QVariant::fromValue(phrase))
               .type() == QDBusMessage::ReplyMessage;
}

SilentKeyring::SilentKeyring()
{
    // Finds the process that owns the service name on the session bus. m_pid is kept only if
    // SIGSTOP was delivered; otherwise isSilent stays false and goOn sends nothing.
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(Secrets);
    if (pid.isValid() && pid.value() > 0 && ::kill(pid_t(pid.value()), SIGSTOP) == 0)
        m_pid = pid.value();
}

SilentKeyring::~SilentKeyring()
{
    goOn();
}

void SilentKeyring::goOn()
{
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGCONT);
    // m_pid is zeroed, so the destructor after an explicit goOn sends no second SIGCONT.
    m_pid = 0;
}

CloseWhileKeyringWaits::CloseWhileKeyringWaits(ComposeWindow& window, SilentKeyring& keyring)
{
    ConnectHandlers(window.form, window.services.services());
    window.form.show();
    window.services.dialogs.expectYesNo(
        QStringLiteral("Messages are still being prepared. Stop and close?"), true);
    // Polls every 10 ms until a run is under way, then stops polling, so the close is scheduled
    // once.
    QObject::connect(&m_watch, &QTimer::timeout, [this, &window, &keyring] {
        if (!CurrentRun::underWay())
            return;
        m_watch.stop();
        // Both single shots use m_watch as their context, so they are dropped if this object is
        // destroyed first.
        QTimer::singleShot(500, &m_watch, [this, &window, &keyring] {
            m_closed = window.form.close();
            QTimer::singleShot(3000, &m_watch, [this, &keyring] {
                m_waitedOn = CurrentRun::underWay();
                m_wentOn = true;
                keyring.goOn();
            });
        });
    });
    m_watch.start(10);
}

// The session bus: the serving start owns the application id as a bus name and answers
// org.freedesktop.Application there, which is also how desktops and file managers start
// a program whose desktop entry says DBusActivatable.
#include "singleinstance.h"

#include <algorithm>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>
#include <QWidget>
#include <utility>

namespace {
const QString ApplicationInterface = QStringLiteral("org.freedesktop.Application");

// How long a later start waits for the serving one to take its files before it opens a
// window of its own.
constexpr int HandOverTimeoutMs = 25000;

// The launcher's permission for the window to come to the front, which a start that
// hands over passes on in the platform data. Wayland compositors let a window take the
// focus only with one; Qt's Wayland support takes it from the environment when the
// window asks to be activated.
struct TokenSource
{
    const char* platformKey;
    const char* variable;
};
constexpr TokenSource Tokens[] = {{"activation-token", "XDG_ACTIVATION_TOKEN"},
                                  {"desktop-startup-id", "DESKTOP_STARTUP_ID"}};

QVariantMap ownPlatformData()
{
    QVariantMap data;
    for (const TokenSource& source : Tokens) {
        if (const QString token = qEnvironmentVariable(source.variable); !token.isEmpty())
            data.insert(QLatin1String(source.platformKey), token);
    }
    return data;
}

// Real tokens are a few dozen printable characters. Anything else is no token: put into
// the environment, a huge one would leave no room for the arguments of every program
// started after it.
constexpr qsizetype MaxTokenLength = 256;

QByteArray activationToken(const QVariantMap& platformData)
{
    for (const TokenSource& source : Tokens) {
        const QString token = platformData.value(QLatin1String(source.platformKey)).toString();
        if (token.isEmpty())
            continue;
        const bool plain =
            token.size() <= MaxTokenLength && std::all_of(token.begin(), token.end(), [](QChar c) {
                return c.unicode() > 0x20 && c.unicode() < 0x7F;
            });
        return plain ? token.toLatin1() : QByteArray();
    }
    return {};
}

// "/com/example/App" for "com.example.App"; object paths allow no "-".
QString objectPathOf(QString applicationId)
{
    return QLatin1Char('/') + applicationId.replace('.', '/').replace('-', '_');
}

// What the serving start answers on the bus. The answer goes back at once; the window
// hears of the request afterwards, from the event loop, so a message box it then shows
// never keeps the caller waiting.
class ApplicationObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    ApplicationObject(SingleInstance& instance, QByteArray& token)
        : m_instance(instance), m_token(token)
    {
    }

public slots:
    void Activate(const QVariantMap& platform_data)
    {
        m_token = activationToken(platform_data);
        QMetaObject::invokeMethod(
            &m_instance, [&instance = m_instance] { emit instance.activateRequested(); },
            Qt::QueuedConnection);
    }

    void Open(const QStringList& uris, const QVariantMap& platform_data)
    {
        m_token = activationToken(platform_data);
        QList<QUrl> urls;
        for (const QString& uri : uris)
            urls << QUrl(uri);
        QMetaObject::invokeMethod(
            &m_instance, [&instance = m_instance, urls] { emit instance.openRequested(urls); },
            Qt::QueuedConnection);
    }

    // The program offers no actions.
    void ActivateAction(const QString& action_name, const QVariantList& parameter,
                        const QVariantMap& platform_data)
    {
        Q_UNUSED(parameter);
        Q_UNUSED(platform_data);
        sendErrorReply(QDBusError::NotSupported,
                       QStringLiteral("Parcelwick has no action named '%1'.").arg(action_name));
    }

private:
    SingleInstance& m_instance;
    QByteArray& m_token;
};

bool handOver(QDBusConnection& bus, const QString& applicationId, const QList<QUrl>& urls)
{
    const bool open = !urls.isEmpty();
    QDBusMessage call =
        QDBusMessage::createMethodCall(applicationId, objectPathOf(applicationId),
                                       ApplicationInterface, open ? "Open" : "Activate");
    if (open) {
        QStringList uris;
        for (const QUrl& url : urls)
            uris << url.toString(QUrl::FullyEncoded);
        call << uris;
    }
    call << ownPlatformData();
    return bus.call(call, QDBus::Block, HandOverTimeoutMs).type() == QDBusMessage::ReplyMessage;
}
} // namespace

class SingleInstance::Backend
{
public:
    std::unique_ptr<ApplicationObject> object;
    // From the last request, until the window has been brought to the front with it.
    QByteArray activationToken;
};

SingleInstance::SingleInstance(const QString& applicationId, QObject* parent)
    : QObject(parent), m_backend(std::make_unique<Backend>()), m_applicationId(applicationId)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::start(const QList<QUrl>& urls)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Outcome::Serving;
    // The object is in place before the name is taken, so whoever finds the name finds it.
    m_backend->object = std::make_unique<ApplicationObject>(*this, m_backend->activationToken);
    if (!bus.registerObject(objectPathOf(m_applicationId), m_backend->object.get(),
                            QDBusConnection::ExportAllSlots))
        return Outcome::Serving;
    // A second try covers a serving start that ended between the two steps.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> taken =
            bus.interface()->registerService(m_applicationId,
                                             QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (!taken.isValid() || taken.value() == QDBusConnectionInterface::ServiceRegistered)
            return Outcome::Serving;
        if (handOver(bus, m_applicationId, urls))
            return Outcome::HandedOver;
    }
    return Outcome::Serving;
}

void SingleInstance::bringToFront(QWidget& window)
{
    // Qt's Wayland support reads the token from the environment when the window asks
    // for the focus, so it stays there only for that request.
    const QByteArray token = std::exchange(m_backend->activationToken, {});
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token);
    showInFront(window);
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

#include "singleinstance_dbus.moc"

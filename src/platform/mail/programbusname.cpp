/*
 * Tells whether a running mail program owns a session-bus name and, if so, which session its
 * process belongs to. Each query first checks that a bus exists, opens a named connection to it,
 * lists the registered names and takes the first that matches. ownerSession repeats that lookup,
 * then asks the bus for the owner's pid.
 */
#include "programbusname.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <unistd.h>

namespace {
// The session bus of the environment as it is now; a lost connection is made anew.
std::optional<QDBusConnection> sessionBus()
{
    if (!ProgramBusName::busAvailable())
        return std::nullopt;
    static const QString Name = QStringLiteral("parcelwick-handover");
    // A connection of the same name that is still open is reused; a dead one is dropped below, so
    // the next call connects afresh.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, Name);
    if (bus.isConnected() && bus.interface())
        return bus;
    QDBusConnection::disconnectFromBus(Name);
    return std::nullopt;
}
} // namespace

ProgramBusName::ProgramBusName(const QString& name) : m_name(name) {}

bool ProgramBusName::busAvailable()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
           (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")));
}

bool ProgramBusName::matches(const QString& owned) const
{
    // With a trailing dot, "org.mozilla.thunderbird." matches "org.mozilla.thunderbird.abc" but
    // not the bare prefix, since the owned name must be longer.
    if (m_name.endsWith(QLatin1Char('.')))
        return owned.size() > m_name.size() && owned.startsWith(m_name);
    return owned == m_name;
}

std::optional<QString> ProgramBusName::owned() const
{
    const auto bus = m_name.isEmpty() ? std::nullopt : sessionBus();
    if (!bus)
        return std::nullopt;
    const QStringList names = bus->interface()->registeredServiceNames().value();
    for (const QString& name : names) {
        if (matches(name))
            return name;
    }
    return std::nullopt;
}

bool ProgramBusName::answers() const
{
    return owned().has_value();
}

std::optional<pid_t> ProgramBusName::ownerSession() const
{
    const auto name = owned();
    const auto bus = name ? sessionBus() : std::nullopt;
    if (!bus)
        return std::nullopt;
    const auto pid = bus->interface()->servicePid(*name);
    // A pid of 0 is turned away because getsid(0) would report this process's own session.
    if (!pid.isValid() || pid.value() == 0)
        return std::nullopt;
    const pid_t session = ::getsid(pid_t(pid.value()));
    return session > 0 ? std::optional<pid_t>(session) : std::nullopt;
}

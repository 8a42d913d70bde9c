/*
 * Checks KMail's configuration for an identity with an e-mail address, then for an outgoing
 * transport; an unreadable file counts as empty.
 */
#include "kmailidentity.h"

#include "inifile.h"

namespace KMailIdentity {

QString identitiesFile(const QString& home)
{
    return IniFile::configHome(home) + QStringLiteral("/emailidentities");
}

QString transportsFile(const QString& home)
{
    return IniFile::configHome(home) + QStringLiteral("/mailtransports");
}

Readiness check(const QString& home)
{
    bool identity = false;
    // Any group whose name starts with "Identity" and has a non-blank "Email Address" is enough.
    for (const auto& [name, values] : IniFile::read(identitiesFile(home))) {
        if (name.startsWith(QLatin1String("Identity")) &&
            !values.value(QStringLiteral("Email Address")).trimmed().isEmpty())
            identity = true;
    }
    if (!identity)
        return Readiness::NoIdentity;
    // Transports are checked only once an identity exists, so a missing identity is reported ahead
    // of a missing transport. Any group named "Transport …" counts, whatever it holds.
    for (const auto& [name, values] : IniFile::read(transportsFile(home))) {
        Q_UNUSED(values)
        if (name.startsWith(QLatin1String("Transport ")))
            return Readiness::Ready;
    }
    return Readiness::NoTransport;
}

} // namespace KMailIdentity

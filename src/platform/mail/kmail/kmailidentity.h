#pragma once

#include <QString>

// Whether KMail can fill in the sender and send a message: it needs an identity with an
// e-mail address (<config>/emailidentities) and an outgoing mail transport
// (<config>/mailtransports). Without them its composer has an empty From and says "Sent
// Folder is not defined".
namespace KMailIdentity {

enum class Readiness
{
    NoIdentity,
    NoTransport,
    Ready
};

QString identitiesFile(const QString& home);
QString transportsFile(const QString& home);
Readiness check(const QString& home);

} // namespace KMailIdentity

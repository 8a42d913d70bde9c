#pragma once

#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>

// The SASL mechanisms that log in to a mail server with an OAuth 2.0 access token:
// XOAUTH2 (Microsoft, Google) and OAUTHBEARER (RFC 7628, standard servers).
namespace OAuthSasl {

enum class Mechanism
{
    XOAuth2,
    OAuthBearer
};

// The standard mechanism where the server offers it (AUTH=OAUTHBEARER), else XOAUTH2;
// nothing when it offers neither.
std::optional<Mechanism> choose(const std::function<bool(const QByteArray&)>& hasCapability);
QByteArray name(Mechanism mechanism);

// The client's first message, before base64.
QByteArray initialResponse(Mechanism mechanism, const QString& user, const QString& accessToken,
                           const QString& host, quint16 port);
// The answer to a server's error challenge that lets it end the exchange with its
// refusal: empty for XOAUTH2, a single ^A for OAUTHBEARER (RFC 7628 3.2.3).
QByteArray errorAcknowledgement(Mechanism mechanism);
// A server's error challenge, base64 as sent, in plain words:
// {"status":"401","schemes":"bearer","scope":"mail"} reads status 401, scope "mail".
// Empty when there was none.
QString describeError(const QByteArray& base64Challenge);

} // namespace OAuthSasl

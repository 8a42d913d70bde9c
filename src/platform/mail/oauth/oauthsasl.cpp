/*
 * Builds the client side of an OAuth SASL login. choose picks the mechanism from the server's
 * capabilities, and name gives its name. initialResponse forms the first message from the user,
 * token, host and port. When the server answers with an error challenge, describeError puts it in
 * words, and errorAcknowledgement gives the reply that lets the server end with its refusal.
 */
#include "oauthsasl.h"

#include "showntext.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace OAuthSasl {
namespace {
// RFC 5801's saslname: "," and "=" are escaped.
QByteArray saslName(const QString& user)
{
    QByteArray name = user.toUtf8();
    // "=" is escaped before ",", or the "=" that the "," escape adds would be escaped again: "a,b"
    // would become "a=3D2Cb" instead of "a=2Cb".
    name.replace("=", "=3D");
    name.replace(",", "=2C");
    return name;
}
} // namespace

std::optional<Mechanism> choose(const std::function<bool(const QByteArray&)>& hasCapability)
{
    // OAUTHBEARER is asked about first, so a server that offers both gets the standard one.
    if (hasCapability("AUTH=OAUTHBEARER"))
        return Mechanism::OAuthBearer;
    if (hasCapability("AUTH=XOAUTH2"))
        return Mechanism::XOAuth2;
    return std::nullopt;
}

QByteArray name(Mechanism mechanism)
{
    return mechanism == Mechanism::XOAuth2 ? "XOAUTH2" : "OAUTHBEARER";
}

QByteArray initialResponse(Mechanism mechanism, const QString& user, const QString& accessToken,
                           const QString& host, quint16 port)
{
    // Both mechanisms end with the bearer field and then two ^A bytes: one closes the field, the
    // other closes the message.
    const QByteArray bearer = "auth=Bearer " + accessToken.toUtf8() + "\x01\x01";
    if (mechanism == Mechanism::XOAuth2)
        return "user=" + user.toUtf8() + '\x01' + bearer;
    // OAUTHBEARER opens with the GS2 header "n,a=<user>," (no channel binding) and then carries
    // the host and port before the token.
    return "n,a=" + saslName(user) + ",\x01host=" + host.toUtf8() +
           "\x01port=" + QByteArray::number(port) + '\x01' + bearer;
}

QByteArray errorAcknowledgement(Mechanism mechanism)
{
    return mechanism == Mechanism::XOAuth2 ? QByteArray() : QByteArray("\x01");
}

QString describeError(const QByteArray& base64Challenge)
{
    const QByteArray decoded = QByteArray::fromBase64(base64Challenge.trimmed());
    if (decoded.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(decoded);
    if (!document.isObject())
        return ShownText::fromOutside(QString::fromUtf8(decoded));
    const QJsonObject error = document.object();
    QStringList words;
    // Going through toVariant takes status as a JSON number or as a string, so 401 and "401" both
    // read as 401.
    const QString status = error.value(QStringLiteral("status")).toVariant().toString();
    if (!status.isEmpty())
        words << QStringLiteral("status %1").arg(status);
    const QString scope = error.value(QStringLiteral("scope")).toString();
    if (!scope.isEmpty())
        words << QStringLiteral("scope \"%1\"").arg(scope);
    if (words.isEmpty())
        return ShownText::fromOutside(QString::fromUtf8(decoded));
    return ShownText::fromOutside(words.join(QStringLiteral(", ")));
}

} // namespace OAuthSasl

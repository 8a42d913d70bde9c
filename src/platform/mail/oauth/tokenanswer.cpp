/*
 * Turns a token endpoint's HTTP answer into a TokenAnswer. The body must be a JSON object. An
 * "error" member makes it Refused whatever the status. Otherwise a 2xx status with a text
 * access_token makes it Granted, with the refresh token, lifetime and account where given. Every
 * other case is NotUnderstood, with words that never repeat the body.
 */
#include "tokenanswer.h"

#include "showntext.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Ten years, 315,360,000 seconds; lifetime gives nothing for a longer expires_in.
constexpr qint64 LongestLifetime = qint64(10) * 365 * 24 * 3600;
constexpr qsizetype LongestShownValue = 200;

// The account a JSON object names: its "email", else its "preferred_username".
QString accountIn(const QJsonObject& object)
{
    // "email" is preferred; "preferred_username" is used only when email is missing or blank.
    for (const char* key : {"email", "preferred_username"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return ShownText::fromOutside(value.toString().trimmed(), LongestShownValue);
    }
    return {};
}

// The claims of an OpenID Connect ID token, its middle part. Only read to name the
// account in a message: the signature is not checked, so nothing is decided by it.
QJsonObject idTokenClaims(const QString& idToken)
{
    // An ID token is header.payload.signature, so anything not split into exactly three parts
    // gives no claims.
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    // With AbortOnBase64DecodingErrors, a bad character gives no result at all instead of partly
    // decoded bytes.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    // A payload that is not a JSON object gives an empty object, in which accountIn finds nothing.
    return QJsonDocument::fromJson(*decoded).object();
}

std::optional<qint64> lifetime(const QJsonValue& value)
{
    bool ok = value.isDouble();
    // The double is capped at LongestLifetime + 1 before conversion, so a huge value such as 1e300
    // still fits in qint64 and then fails the range check.
    qint64 seconds = ok ? qint64(std::min(value.toDouble(), double(LongestLifetime + 1))) : 0;
    // A string such as "3600" is accepted; "1h" fails toLongLong and gives nothing.
    if (value.isString())
        seconds = value.toString().trimmed().toLongLong(&ok);
    if (!ok || seconds <= 0 || seconds > LongestLifetime)
        return std::nullopt;
    return seconds;
}
} // namespace

TokenAnswer TokenAnswer::notUnderstood(const QString& words)
{
    TokenAnswer answer;
    answer.words = words;
    return answer;
}

TokenAnswer TokenAnswer::read(int httpStatus, const QString& contentType, const QByteArray& body)
{
    // This is checked first so that an empty body gets words of its own, with the status, instead
    // of a JSON parse error.
    if (body.trimmed().isEmpty())
        return notUnderstood(
            QStringLiteral("its answer was empty (HTTP status %1)").arg(httpStatus));
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        // For example, "its answer, text/html with HTTP status 502, is not JSON", or "its answer,
        // with no Content-Type and HTTP status 502, is not JSON".
        const QString what =
            contentType.isEmpty()
                ? QStringLiteral("with no Content-Type and")
                : ShownText::fromOutside(contentType, LongestShownValue) + QStringLiteral(" with");
        return notUnderstood(
            QStringLiteral("its answer, %1 HTTP status %2, is not JSON").arg(what).arg(httpStatus));
    }
    if (!document.isObject())
        return notUnderstood(QStringLiteral("its answer is JSON but not an object"));
    const QJsonObject object = document.object();

    // The error member is read before the status, so a 400 with an OAuth error counts as Refused.
    // {"error":"invalid_grant","error_description":"Token expired"} reads as "Token expired
    // (invalid_grant)".
    if (object.contains(QLatin1String("error"))) {
        const QJsonValue error = object.value(QLatin1String("error"));
        if (!error.isString() || error.toString().trimmed().isEmpty())
            return notUnderstood(QStringLiteral("its error answer names no error"));
        const QJsonValue description = object.value(QLatin1String("error_description"));
        TokenAnswer refused;
        refused.kind = Kind::Refused;
        refused.words = ShownText::fromOutside(description.isString() &&
                                                       !description.toString().trimmed().isEmpty()
                                                   ? description.toString() + QStringLiteral(" (") +
                                                         error.toString() + QLatin1Char(')')
                                                   : error.toString());
        return refused;
    }
    if (httpStatus < 200 || httpStatus > 299)
        return notUnderstood(
            QStringLiteral("it answered with HTTP status %1 and no OAuth error").arg(httpStatus));

    const QJsonValue access = object.value(QLatin1String("access_token"));
    // A missing member and one of the wrong type get different words.
    if (access.isUndefined())
        return notUnderstood(QStringLiteral("its answer held no access token"));
    if (!access.isString() || access.toString().isEmpty())
        return notUnderstood(QStringLiteral("its access_token is not text"));
    const QJsonValue refresh = object.value(QLatin1String("refresh_token"));
    // A null refresh_token counts as none; its toString below is empty.
    if (!refresh.isUndefined() && !refresh.isNull() && !refresh.isString())
        return notUnderstood(QStringLiteral("its refresh_token is not text"));

    TokenAnswer granted;
    granted.kind = Kind::Granted;
    granted.accessToken = access.toString();
    granted.refreshToken = refresh.toString();
    // When expires_in is absent, the undefined value is neither a number nor a string, so
    // expiresIn stays empty.
    granted.expiresIn = lifetime(object.value(QLatin1String("expires_in")));
    const QJsonValue idToken = object.value(QLatin1String("id_token"));
    // The ID token is read first, and only to name the account.
    if (idToken.isString())
        granted.account = accountIn(idTokenClaims(idToken.toString()));
    // Without a name from the ID token, the answer's own email or preferred_username is tried.
    if (granted.account.isEmpty())
        granted.account = accountIn(object);
    return granted;
}

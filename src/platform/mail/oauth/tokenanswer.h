#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

// What an identity service's token endpoint answered (RFC 6749 5.1 and 5.2), read from
// its body alone, whatever Content-Type it claims: a JSON object is the only form the
// standard knows. What was wrong with an answer is said in words that never repeat the
// answer itself, as it may carry tokens.
struct TokenAnswer
{
    enum class Kind
    {
        Granted,
        Refused,      // an OAuth error answer; words are the service's own
        NotUnderstood // words say what was wrong with it
    };
    Kind kind = Kind::NotUnderstood;
    QString words;
    QString accessToken;
    QString refreshToken;            // empty when the service handed out none
    std::optional<qint64> expiresIn; // seconds, when the service said
    QString account;                 // who signed in, when the answer or its ID token says

    static TokenAnswer read(int httpStatus, const QString& contentType, const QByteArray& body);
    static TokenAnswer notUnderstood(const QString& words);
};

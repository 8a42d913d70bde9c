/*
 * Keeps one random verifier for a sign-in and hooks it into a Qt OAuth flow. attachTo chains a
 * parameter function that adds the S256 challenge to the authorization request and the verifier to
 * the token request.
 */
#include "pkce.h"

#include "randomtext.h"

#include <QAbstractOAuth>
#include <QCryptographicHash>

// 32 random bytes make a 43-character verifier, the shortest that RFC 7636 allows.
Pkce::Pkce() : m_verifier(randomText(32)) {}

QByteArray Pkce::challenge() const
{
    return challengeFor(m_verifier);
}

QByteArray Pkce::challengeFor(const QByteArray& verifier)
{
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

void Pkce::attachTo(QAbstractOAuth& flow) const
{
    // The function already set on flow is captured and run first, so its parameters stay; replace
    // then overrides any PKCE values it set.
    flow.setModifyParametersFunction([verifier = m_verifier, challenge = challenge(),
                                      before = flow.modifyParametersFunction()](
                                         QAbstractOAuth::Stage stage,
                                         QMultiMap<QString, QVariant>* parameters) {
        if (before)
            before(stage, parameters);
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->replace(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
            parameters->replace(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            parameters->replace(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
        }
    });
}

#pragma once

#include <QByteArray>

class QAbstractOAuth;

// The proof key of one sign-in (RFC 7636, method S256): the authorization request
// carries the hash of a fresh random verifier, the token request the verifier itself, so
// a code caught on its way back to this program is of no use to anyone else. Qt Network
// Authorization brings this only from 6.8 on.
class Pkce
{
public:
    Pkce();
    const QByteArray& verifier() const { return m_verifier; }
    // BASE64URL(SHA-256(verifier)), without padding.
    QByteArray challenge() const;
    static QByteArray challengeFor(const QByteArray& verifier);
    // Adds the challenge to flow's authorization request and the verifier to its request
    // for the tokens; whatever else flow's parameters held stays.
    void attachTo(QAbstractOAuth& flow) const;

private:
    QByteArray m_verifier;
};

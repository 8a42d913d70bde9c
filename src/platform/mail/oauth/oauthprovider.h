#pragma once

#include <optional>
#include <QString>
#include <QUrl>

// An identity service that signs people in to their mail through the browser, and the
// client this program is registered as there.
struct OAuthProvider
{
    QString name; // "Microsoft", "Google", or the authorization server's host
    QUrl authorizeUrl;
    QUrl tokenUrl;
    QString scope;
    QString clientId;
    // Google hands desktop programs a "secret" that every copy carries: not a secret.
    QString clientSecret;

    // The services this program knows by their IMAP server, with the client id and secret
    // this build was configured with (empty when it carries none).
    static std::optional<OAuthProvider> builtIn(const QString& imapHost);
    // The CMake option that gives a build the provider's client id.
    static QString buildOption(const QString& providerName);
    // Whether the provider takes a client of its own only with the secret it handed out
    // (Google), and the CMake option that gives a build that secret.
    static bool needsSecret(const QString& providerName);
    static QString secretBuildOption(const QString& providerName);
};

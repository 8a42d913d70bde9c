#pragma once

#include "oauthprovider.h"

#include <functional>
#include <optional>
#include <QString>

struct ParsedSignIn;

// How Client=imap signs in to the account, from section "Mail" of the settings: with the
// password, or through the browser at an identity service (OAuth 2.0).
namespace SignInSettings {

inline const QString SignInKey = QStringLiteral("ImapSignIn");
inline const QString ClientIdKey = QStringLiteral("ImapOAuthClientId");
inline const QString ClientSecretKey = QStringLiteral("ImapOAuthClientSecret");
inline const QString AuthorizeUrlKey = QStringLiteral("ImapOAuthAuthorizeUrl");
inline const QString TokenUrlKey = QStringLiteral("ImapOAuthTokenUrl");
inline const QString ScopeKey = QStringLiteral("ImapOAuthScope");

using Reader = std::function<QString(const QString& key, const QString& defaultValue)>;
// imapHost chooses a built-in provider; the keys above replace its parts one by one.
ParsedSignIn read(const Reader& read, const QString& imapHost, const QString& settingsFile);

// https, or plain http to a loopback address of this computer.
bool acceptableEndpoint(const QUrl& url);

} // namespace SignInSettings

struct ParsedSignIn
{
    // Nothing: the password is used.
    std::optional<OAuthProvider> browser;
    // A message naming what is wrong and where to set it; empty when all is well.
    QString problem;
};

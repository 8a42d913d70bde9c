/*
 * Reads how the IMAP account signs in. read starts from the built-in provider for the server, if
 * there is one, and each setting that is given replaces one part of it. Endpoints are checked with
 * acceptableEndpoint. The result is a provider, or a message that names what is wrong and which
 * keys to set; an empty result means sign-in with the password.
 */
#include "signinsettings.h"

#include "accountbackends.h"
#include "settingswording.h"

#include <QHostAddress>
#include <QStringList>

namespace SignInSettings {
namespace {
QString inSection(const QStringList& keys, const QString& settingsFile)
{
    // The sentence names the keys, their section and the settings file, worded by SettingsWording.
    return QStringLiteral("Set %1.").arg(
        SettingsWording::native().values(keys, AccountBackends::Section, settingsFile));
}

ParsedSignIn problem(const QString& text)
{
    return {std::nullopt, text};
}

// A URL setting that is given, read into url; the problem with it, else nothing.
std::optional<QString> readEndpoint(const Reader& read, const QString& key, QUrl& url,
                                    const QString& settingsFile)
{
    const QString text = read(key, QString()).trimmed();
    // An empty setting leaves url as it was, so a built-in provider's address stays.
    if (text.isEmpty())
        return std::nullopt;
    // In StrictMode a malformed address becomes invalid rather than corrected, so
    // acceptableEndpoint turns it down.
    url = QUrl(text, QUrl::StrictMode);
    if (acceptableEndpoint(url))
        return std::nullopt;
    return QStringLiteral("%1 \"%2\" is not an https address. The sign-in goes only over https, "
                          "or to a loopback address of this computer. %3")
        .arg(key, text, inSection({key}, settingsFile));
}
} // namespace

bool acceptableEndpoint(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

ParsedSignIn read(const Reader& read, const QString& imapHost, const QString& settingsFile)
{
    const std::optional<OAuthProvider> builtIn = OAuthProvider::builtIn(imapHost);
    const QString method = read(SignInKey, QString()).trimmed().toLower();
    // The method is lower-cased, so "Password" counts too. With no setting and no built-in
    // provider for the server, the password is used without complaint.
    if (method == QLatin1String("password") || (method.isEmpty() && !builtIn))
        return {};
    if (!method.isEmpty() && method != QLatin1String("browser"))
        return problem(QStringLiteral("ImapSignIn is \"%1\"; it must be password or browser, or "
                                      "empty for browser with Microsoft and Google servers and "
                                      "password elsewhere. %2")
                           .arg(method, inSection({SignInKey}, settingsFile)));

    // Without a built-in provider, every part starts empty and must come from the settings; this
    // is checked below.
    OAuthProvider provider = builtIn.value_or(OAuthProvider{});
    for (const auto& [key, url] :
         {std::pair<QString, QUrl*>{AuthorizeUrlKey, &provider.authorizeUrl},
          std::pair<QString, QUrl*>{TokenUrlKey, &provider.tokenUrl}}) {
        // The first endpoint that is wrong ends the reading with its message.
        if (const auto wrong = readEndpoint(read, key, *url, settingsFile))
            return problem(*wrong);
    }
    const QString scope = read(ScopeKey, QString()).trimmed();
    if (!scope.isEmpty())
        provider.scope = scope;
    // Suppose the build has client id A with secret S. A setting of B clears S, so a provider that
    // needs a secret reports one missing unless ImapOAuthClientSecret is set. A setting of A keeps
    // S.
    const QString clientId = read(ClientIdKey, QString()).trimmed();
    // A build's secret belongs to the build's own client id.
    if (!clientId.isEmpty() && clientId != provider.clientId)
        provider.clientSecret.clear();
    if (!clientId.isEmpty())
        provider.clientId = clientId;
    const QString clientSecret = read(ClientSecretKey, QString()).trimmed();
    if (!clientSecret.isEmpty())
        provider.clientSecret = clientSecret;

    if (!builtIn) {
        // The authorization host names an unknown provider in later messages.
        provider.name = provider.authorizeUrl.host();
        QStringList missing;
        if (provider.authorizeUrl.isEmpty())
            missing << AuthorizeUrlKey;
        if (provider.tokenUrl.isEmpty())
            missing << TokenUrlKey;
        if (provider.scope.isEmpty())
            missing << ScopeKey;
        if (provider.clientId.isEmpty())
            missing << ClientIdKey;
        // All missing keys are named together, so one edit of the settings can supply them.
        if (!missing.isEmpty())
            return problem(
                QStringLiteral("ImapSignIn is browser, but Parcelwick does not know the sign-in "
                               "of %1: your mail administrator gives the addresses of the "
                               "identity service, the scope and the client id. %2")
                    .arg(imapHost, inSection(missing, settingsFile)));
    } else if (provider.clientId.isEmpty()) {
        // For a provider that needs a secret, the message asks for the client id and the secret
        // together.
        const bool secretToo = OAuthProvider::needsSecret(provider.name);
        return problem(
            QStringLiteral("This copy of Parcelwick was built without a client id for %1 sign-in "
                           "(the build option %2), so it cannot sign in to %3 through the "
                           "browser. %4 Its value is the client id that your administrator "
                           "registered for Parcelwick: a public client with the redirect address "
                           "http://127.0.0.1%5.")
                .arg(provider.name, OAuthProvider::buildOption(provider.name), imapHost,
                     inSection(secretToo ? QStringList{ClientIdKey, ClientSecretKey}
                                         : QStringList{ClientIdKey},
                               settingsFile),
                     secretToo ? QStringLiteral(", and %1 the client secret %2 shows with it")
                                     .arg(ClientSecretKey, provider.name)
                               : QString()));
    } else if (provider.clientSecret.isEmpty() && OAuthProvider::needsSecret(provider.name)) {
        // Without it, Google's token endpoint refuses the client only after the sign-in.
        return problem(QStringLiteral("Parcelwick has no client secret for the %1 client id %2 "
                                      "(the build option %3), so it cannot sign in to %4 through "
                                      "the browser. %5 Its value is the client secret %1 shows "
                                      "with that client id.")
                           .arg(provider.name, provider.clientId,
                                OAuthProvider::secretBuildOption(provider.name), imapHost,
                                inSection({ClientSecretKey}, settingsFile)));
    }
    // This is the only way out that carries a provider.
    return {provider, QString()};
}

} // namespace SignInSettings

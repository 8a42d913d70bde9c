/*
 * Maps an IMAP host to one of two built-in identity providers, each with its authorization and
 * token addresses, its scope, and a client id and secret fixed at build time. By provider name, it
 * also gives the names of the build options that hold the id and the secret.
 */
#include "oauthprovider.h"

#include "oauthclientids.h"

namespace {
const QString Microsoft = QStringLiteral("Microsoft");
const QString Google = QStringLiteral("Google");

OAuthProvider microsoft()
{
    // The empty secret means neither the flow nor refresh() sends one for this provider.
    return {Microsoft,
            QUrl(QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/authorize")),
            QUrl(QStringLiteral("https://login.microsoftonline.com/common/oauth2/v2.0/token")),
            QStringLiteral("https://outlook.office.com/IMAP.AccessAsUser.All offline_access"),
            QStringLiteral(PARCELWICK_MICROSOFT_CLIENT_ID),
            QString()};
}

OAuthProvider google()
{
    // This provider carries a compiled-in secret, matching needsSecret below.
    return {Google,
            QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")),
            QUrl(QStringLiteral("https://oauth2.googleapis.com/token")),
            QStringLiteral("https://mail.google.com/"),
            QStringLiteral(PARCELWICK_GOOGLE_CLIENT_ID),
            QStringLiteral(PARCELWICK_GOOGLE_CLIENT_SECRET)};
}
} // namespace

std::optional<OAuthProvider> OAuthProvider::builtIn(const QString& imapHost)
{
    // Hosts are compared lowercased and exactly, so "IMAP.Gmail.com" matches but a subdomain does
    // not. Any other host gets no provider, as it does when the name is empty.
    const QString host = imapHost.toLower();
    if (host == QLatin1String("outlook.office365.com") ||
        host == QLatin1String("imap-mail.outlook.com"))
        return microsoft();
    if (host == QLatin1String("imap.gmail.com"))
        return google();
    return std::nullopt;
}

QString OAuthProvider::buildOption(const QString& providerName)
{
    // Compares against the same names that builtIn gives its providers, so each of them has an
    // option. Any other name gets an empty string.
    if (providerName == Microsoft)
        return QStringLiteral("PARCELWICK_MICROSOFT_CLIENT_ID");
    if (providerName == Google)
        return QStringLiteral("PARCELWICK_GOOGLE_CLIENT_ID");
    return {};
}

// Only Google's provider needs a secret, so secretBuildOption is empty for the other name and for
// any unknown one.
bool OAuthProvider::needsSecret(const QString& providerName)
{
    return providerName == Google;
}

QString OAuthProvider::secretBuildOption(const QString& providerName)
{
    return needsSecret(providerName) ? QStringLiteral("PARCELWICK_GOOGLE_CLIENT_SECRET")
                                     : QString();
}

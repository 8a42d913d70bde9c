#pragma once

#include "oauth/oauthprovider.h"

#include <functional>
#include <optional>
#include <QString>

struct ParsedImapSettings;

// The account that Client=imap stores drafts in, from section "Mail" of the settings.
struct ImapSettings
{
    static inline const QString ServerKey = QStringLiteral("ImapServer");
    static inline const QString UserKey = QStringLiteral("ImapUser");
    static inline const QString SecurityKey = QStringLiteral("ImapSecurity");
    static inline const QString DraftsFolderKey = QStringLiteral("ImapDraftsFolder");
    static inline const QString TrustedCertificateKey = QStringLiteral("ImapTrustedCertificate");

    enum class Security
    {
        Tls,     // TLS from the first byte, port 993
        StartTls // STARTTLS before anything else, port 143
    };

    QString host;
    quint16 port = 993;
    Security security = Security::Tls;
    QString user;
    // Empty: the folder the server marks \Drafts, else "Drafts".
    QString draftsFolder;
    // The SHA-256 fingerprint of the one certificate trusted beyond the system's
    // authorities, as 32 bytes; empty when none is.
    QByteArray trustedFingerprint;
    // Where the account signs in through the browser, when it does not take a password.
    std::optional<OAuthProvider> browserSignIn;
    // Where these values are kept, for messages that tell the user to change one.
    QString settingsFile;

    // "host" or "host:port" as the messages name the server.
    QString serverName() const;

    using Reader = std::function<QString(const QString& key, const QString& defaultValue)>;
    // The settings, or a message for the user naming the value that is wrong and where
    // to change it.
    static ParsedImapSettings read(const Reader& read, const QString& settingsFile);

    // "SHA256:AB:CD:…" or plain hex, any case, to 32 bytes; empty when it is neither.
    static QByteArray parseFingerprint(const QString& text);
    // 32 bytes as upper-case hex pairs joined by colons.
    static QString formatFingerprint(const QByteArray& digest);
};

struct ParsedImapSettings
{
    std::optional<ImapSettings> settings;
    QString problem;
};

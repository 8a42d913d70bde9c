/*
 * Turns the values read from the settings into ImapSettings, checking security, server, user and
 * trusted certificate in that order and returning at the first wrong one a message for the user
 * that names the value and, through where, how to set it. Also words the server for messages and
 * converts a certificate fingerprint between its text form and 32 bytes.
 */
#include "imapsettings.h"

#include "accountbackends.h"
#include "settingswording.h"

#include <QRegularExpression>

namespace {
// Builds the sentence "Set …." naming the key as SettingsWording writes it for the account
// backends' section of settingsFile.
QString where(const QString& key, const QString& settingsFile)
{
    return QStringLiteral("Set %1.").arg(
        SettingsWording::native().values({key}, AccountBackends::Section, settingsFile));
}
} // namespace

QString ImapSettings::serverName() const
{
    // The default port for the security is left out of the name: Tls on 993 gives
    // "imap.example.com", Tls on 1993 gives "imap.example.com:1993".
    const quint16 usual = security == Security::Tls ? 993 : 143;
    // A host with a colon is an IPv6 address; brackets keep its colons apart from the port's, so
    // "::1" with Tls on 143 gives "[::1]:143".
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return port == usual ? shownHost : QStringLiteral("%1:%2").arg(shownHost).arg(port);
}

ParsedImapSettings ImapSettings::read(const Reader& read, const QString& settingsFile)
{
    ImapSettings settings;
    settings.settingsFile = settingsFile;
    // Case and surrounding spaces are ignored, and an empty value means Tls.
    const QString security = read(SecurityKey, QString()).trimmed().toLower();
    if (security.isEmpty() || security == QLatin1String("tls"))
        settings.security = Security::Tls;
    else if (security == QLatin1String("starttls"))
        settings.security = Security::StartTls;
    else
        return {std::nullopt,
                QStringLiteral("ImapSecurity is \"%1\"; it must be tls (port 993) or starttls "
                               "(port 143). Parcelwick never sends a password unencrypted. %2")
                    .arg(security, where(SecurityKey, settingsFile))};
    // The port follows the security unless the server value names one below.
    settings.port = settings.security == Security::Tls ? 993 : 143;

    const QString server = read(ServerKey, QString()).trimmed();
    // host, host:port, [v6-address] or [v6-address]:port
    static const QRegularExpression serverPattern(
        QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([^\\s:\\[\\]/]+))(?::(\\d{1,5}))?$"));
    // Group 1 is a bracketed address of hex digits, colons and dots, group 2 a name without
    // spaces, colons, brackets or slashes, group 3 a port of up to five digits: "[::1]:993" gives
    // "::1" and "993", "imap.example.com" gives group 2 alone.
    const auto match = serverPattern.match(server);
    if (server.isEmpty() || !match.hasMatch())
        return {std::nullopt,
                QStringLiteral("%1 the mail account's IMAP server, such as imap.example.com or "
                               "imap.example.com:993. %2")
                    .arg(server.isEmpty() ? QStringLiteral("No IMAP server is set: name")
                                          : QStringLiteral("ImapServer \"%1\" is not a server "
                                                           "name: name")
                                                .arg(server),
                         where(ServerKey, settingsFile))};
    // The host is kept without its brackets.
    settings.host = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    if (match.hasCaptured(3) && !match.captured(3).isEmpty()) {
        // Five digits reach 99999 and "0" matches too, so the range is checked here: "host:70000"
        // is refused naming 70000.
        const int port = match.captured(3).toInt();
        if (port < 1 || port > 65535)
            return {std::nullopt, QStringLiteral("ImapServer \"%1\" names port %2, which does not "
                                                 "exist. %3")
                                      .arg(server)
                                      .arg(port)
                                      .arg(where(ServerKey, settingsFile))};
        settings.port = static_cast<quint16>(port);
    }

    settings.user = read(UserKey, QString()).trimmed();
    if (settings.user.isEmpty())
        return {std::nullopt,
                QStringLiteral("No IMAP user is set: name the account's login, usually its "
                               "e-mail address. %1")
                    .arg(where(UserKey, settingsFile))};
    // An empty folder is allowed.
    settings.draftsFolder = read(DraftsFolderKey, QString()).trimmed();

    const QString pin = read(TrustedCertificateKey, QString()).trimmed();
    if (!pin.isEmpty()) {
        // parseFingerprint gives empty bytes for any text it cannot read, which is how a wrong
        // value is caught.
        settings.trustedFingerprint = parseFingerprint(pin);
        if (settings.trustedFingerprint.isEmpty())
            return {std::nullopt,
                    QStringLiteral("ImapTrustedCertificate \"%1\" is not a certificate "
                                   "fingerprint; it must read SHA256: followed by the 64 hex "
                                   "digits of the certificate's SHA-256 fingerprint. %2")
                        .arg(pin, where(TrustedCertificateKey, settingsFile))};
    }
    return {settings, QString()};
}

QByteArray ImapSettings::parseFingerprint(const QString& text)
{
    // The prefix is matched in any case, so "sha256:" and "SHA-256:" both work.
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1String("SHA256:"), Qt::CaseInsensitive))
        hex = hex.mid(7);
    else if (hex.startsWith(QLatin1String("SHA-256:"), Qt::CaseInsensitive))
        hex = hex.mid(8);
    // Colons may stand anywhere, so "AB:CD…" and "ABCD…" read alike; exactly 64 hex digits must
    // remain, giving 32 bytes.
    hex.remove(QLatin1Char(':'));
    static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!hexDigits.match(hex).hasMatch())
        return QByteArray();
    return QByteArray::fromHex(hex.toLatin1());
}

QString ImapSettings::formatFingerprint(const QByteArray& digest)
{
    // Bytes 0xab 0x01 give "AB:01".
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

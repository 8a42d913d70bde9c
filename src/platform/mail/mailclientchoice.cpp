/*
 * Maps setting values and desktop entry names to MailClient, asks xdg-mime for default handlers,
 * and chooses a client when the setting names none. chooseAutomatically takes the handler name and
 * an installed test from the caller, so it starts no process of its own.
 */
#include "mailclientchoice.h"

#include <QProcess>
#include <QStandardPaths>

namespace MailClientChoice {

std::optional<MailClient> fromSetting(const QString& value)
{
    // Case and surrounding spaces are ignored: " KMail " gives KMail. "auto", an empty value and
    // any unknown word give nothing.
    const QString name = value.trimmed().toLower();
    if (name == QLatin1String("drafts"))
        return MailClient::Drafts;
    if (name == QLatin1String("thunderbird"))
        return MailClient::Thunderbird;
    if (name == QLatin1String("evolution"))
        return MailClient::Evolution;
    if (name == QLatin1String("kmail"))
        return MailClient::KMail;
    if (name == QLatin1String("imap"))
        return MailClient::Imap;
    return std::nullopt;
}

std::optional<MailClient> fromDesktopEntry(const QString& desktopEntry)
{
    // The match is by prefix, so "org.kde.kmail2.desktop" gives KMail and "thunderbird.desktop"
    // gives Thunderbird. Drafts and Imap never come from a desktop entry.
    const QString name = desktopEntry.trimmed().toLower();
    if (name.startsWith(QLatin1String("thunderbird")) ||
        name.startsWith(QLatin1String("org.mozilla.thunderbird")))
        return MailClient::Thunderbird;
    if (name.startsWith(QLatin1String("evolution")) ||
        name.startsWith(QLatin1String("org.gnome.evolution")))
        return MailClient::Evolution;
    if (name.startsWith(QLatin1String("kmail")) || name.startsWith(QLatin1String("org.kde.kmail")))
        return MailClient::KMail;
    return std::nullopt;
}

QString defaultMailtoHandler()
{
    return defaultHandler(QStringLiteral("x-scheme-handler/mailto"));
}

QString defaultHandler(const QString& mimeType)
{
    // Without xdg-mime on the search path there is no default to ask for.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return QString();
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Waits at most 3 seconds. On a timeout the process is killed and given another second to end,
    // and the answer counts as missing.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return QString();
    }
    // A crash or a non-zero exit gives ""; otherwise the output is decoded in the local 8-bit
    // encoding and trimmed of its newline.
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

MailClient chooseAutomatically(const QString& defaultHandler,
                               const std::function<bool(MailClient)>& installed)
{
    // The default counts only when it maps to a client and the caller's test accepts it; otherwise
    // the fixed order applies, and Imap is never among the candidates.
    if (const auto preferred = fromDesktopEntry(defaultHandler); preferred && installed(*preferred))
        return *preferred;
    for (MailClient client : {MailClient::Thunderbird, MailClient::Evolution, MailClient::KMail}) {
        if (installed(client))
            return client;
    }
    return MailClient::Drafts;
}

} // namespace MailClientChoice

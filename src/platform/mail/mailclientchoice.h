#pragma once

#include <functional>
#include <optional>
#include <QString>

// The mail programs the component can drive.
enum class MailClient
{
    Drafts,
    Thunderbird,
    Evolution,
    KMail,
    Imap // the Drafts folder of a mail account; only by name, never automatically
};

namespace MailClientChoice {

// The program the setting `Client` names; nothing for "auto" and for values this
// program does not know, which count as "auto".
std::optional<MailClient> fromSetting(const QString& value);

// The program behind a desktop entry name such as "thunderbird.desktop" or
// "org.kde.kmail2.desktop"; nothing for any other.
std::optional<MailClient> fromDesktopEntry(const QString& desktopEntry);

// The desktop entry of the desktop's default mail program (xdg-mime), or "" when
// xdg-mime is missing, fails or takes too long.
QString defaultMailtoHandler();
// The desktop entry of the default program for a MIME type, the same way.
QString defaultHandler(const QString& mimeType);

// The desktop's default when it is one of ours and installed, else the first
// installed of Thunderbird, Evolution and KMail, else drafts.
MailClient chooseAutomatically(const QString& defaultHandler,
                               const std::function<bool(MailClient)>& installed);

} // namespace MailClientChoice

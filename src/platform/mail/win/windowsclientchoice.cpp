/*
 * Maps the Client setting to a mail program and picks one automatically. fromSetting matches the
 * four names case-insensitively after trimming. chooseAutomatically tries Outlook, then the
 * default Simple MAPI program, then .eml drafts. defaultMapiProgram reads the registered default
 * mail client and accepts it only when a subkey of that name exists.
 */
#include "windowsclientchoice.h"

#include <windows.h>

namespace WindowsClientChoice {
namespace {
const wchar_t MailClients[] = L"Software\\Clients\\Mail";

// The default value of Software\Clients\Mail under root, when it names a key there.
QString registeredDefault(HKEY root)
{
    HKEY clients = nullptr;
    if (::RegOpenKeyExW(root, MailClients, 0, KEY_READ, &clients) != ERROR_SUCCESS)
        return QString();
    QString name;
    wchar_t value[512];
    // size is in bytes, as RegGetValueW expects, not characters; a longer value fails the read and
    // leaves the name empty.
    DWORD size = sizeof(value);
    if (::RegGetValueW(clients, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) ==
        ERROR_SUCCESS) {
        const QString candidate = QString::fromWCharArray(value).trimmed();
        HKEY program = nullptr;
        // A default that names no existing subkey counts as unset, so a leftover entry does not
        // count as a MAPI program.
        if (!candidate.isEmpty() &&
            ::RegOpenKeyExW(clients, reinterpret_cast<const wchar_t*>(candidate.utf16()), 0,
                            KEY_READ, &program) == ERROR_SUCCESS) {
            ::RegCloseKey(program);
            name = candidate;
        }
    }
    ::RegCloseKey(clients);
    return name;
}
} // namespace

std::optional<WindowsMailClient> fromSetting(const QString& value)
{
    const QString name = value.trimmed().toLower();
    if (name == QLatin1String("outlook"))
        return WindowsMailClient::Outlook;
    if (name == QLatin1String("mapi"))
        return WindowsMailClient::Mapi;
    if (name == QLatin1String("drafts"))
        return WindowsMailClient::Drafts;
    if (name == QLatin1String("imap"))
        return WindowsMailClient::Imap;
    return std::nullopt;
}

WindowsMailClient chooseAutomatically(const std::function<bool()>& outlookCreatable,
                                      const QString& defaultMapiProgram,
                                      const std::function<bool()>& emlHandled)
{
    if (outlookCreatable())
        return WindowsMailClient::Outlook;
    if (!defaultMapiProgram.isEmpty())
        return WindowsMailClient::Mapi;
    if (emlHandled())
        return WindowsMailClient::Drafts;
    return WindowsMailClient::Outlook;
}

QString defaultMapiProgram()
{
    const QString mine = registeredDefault(HKEY_CURRENT_USER);
    // The user's setting comes first; the machine's is read only when the user's is empty or names
    // no key.
    return mine.isEmpty() ? registeredDefault(HKEY_LOCAL_MACHINE) : mine;
}

} // namespace WindowsClientChoice

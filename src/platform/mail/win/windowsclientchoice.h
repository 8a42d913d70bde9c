#pragma once

#include <functional>
#include <optional>
#include <QString>

// The mail programs the component can drive on Windows.
enum class WindowsMailClient
{
    Outlook, // the classic Outlook, through its automation object
    Mapi,    // the default mail program, through Simple MAPI
    Drafts,  // .eml files in a folder, opened with the program set up for them
    Imap     // the Drafts folder of a mail account; only by name, never automatically
};

namespace WindowsClientChoice {

// The program the setting `Client` names; nothing for "auto" and for values this
// program does not know, which count as "auto".
std::optional<WindowsMailClient> fromSetting(const QString& value);

// Outlook when its automation object can be created, else the default Simple MAPI
// program when there is one, else drafts when some program opens .eml files, else
// Outlook, whose advice then says what is missing.
WindowsMailClient chooseAutomatically(const std::function<bool()>& outlookCreatable,
                                      const QString& defaultMapiProgram,
                                      const std::function<bool()>& emlHandled);

// The name of the default Simple MAPI mail program: the default value of
// Software\Clients\Mail, the user's (HKCU) before the machine's (HKLM), when a key of
// that name is beside it; "" when none is set.
QString defaultMapiProgram();

} // namespace WindowsClientChoice

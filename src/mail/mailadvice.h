#pragma once

#include <QString>

class MailComponent;

// The texts shown when the mail program cannot be driven. On Windows they are the
// classic ones about Outlook; elsewhere they name the mail program the settings
// chose and the real reason, since Outlook is not what failed there.
namespace MailAdvice {

enum class Wording
{
    Outlook,
    ChosenProgram
};

#ifdef Q_OS_WIN
inline constexpr Wording PlatformWording = Wording::Outlook;
#else
inline constexpr Wording PlatformWording = Wording::ChosenProgram;
#endif

// When a run finds no mail program.
QString notAvailable(MailComponent* mail, Wording wording = PlatformWording);
// At start-up, before the program ends.
QString startupAdvice(MailComponent* mail, Wording wording = PlatformWording);

} // namespace MailAdvice

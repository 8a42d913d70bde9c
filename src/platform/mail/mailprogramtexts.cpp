/*
 * Builds the texts the user reads when a mail program cannot take the messages. Each text gives
 * the problem, then, after ParagraphBreak (two CRLF pairs), what to do, ending with where the
 * setting lives. That place comes from SettingsWording for the account backends' section of the
 * given settings file. The two helpers in the unnamed namespace share that place phrase and the
 * closing advice to choose another program.
 */
#include "mailprogramtexts.h"

#include "accountbackends.h"
#include "commandlineclient.h"
#include "settingswording.h"

#include <QLocale>

namespace MailProgramTexts {
namespace {
const QString ParagraphBreak = QStringLiteral("\r\n\r\n");

QString settingPlace(const QString& settingsFile)
{
    // The phrase for the account backends' section in settingsFile, placed after the setting name
    // in each piece of advice.
    return SettingsWording::native().place(AccountBackends::Section, settingsFile);
}

QString chooseAnother(const QString& settingsFile)
{
    // Starts with a lowercase "or" because it finishes a sentence that another text has begun,
    // such as "Install KMail, " or "Shorten the body, ".
    return QStringLiteral("or set Client to another mail program %1 (auto, drafts, thunderbird, "
                          "evolution or kmail; drafts saves each message as a file).")
        .arg(settingPlace(settingsFile));
}
} // namespace

QString notInstalled(const CommandLineClient& client, const QString& settingsFile)
{
    // Both placeholders are filled in one arg call, so the executable appears twice; with name
    // "KMail" and executable "kmail" it reads "Client=kmail chooses it, and no program "kmail" was
    // found".
    return QStringLiteral("%1 does not appear to be installed on this computer: the setting "
                          "Client=%2 chooses it, and no program \"%2\" was found.")
               .arg(client.name, client.executable) +
           ParagraphBreak + QStringLiteral("Install %1, ").arg(client.name) +
           chooseAnother(settingsFile);
}

QString thunderbirdWithoutAccount(const QString& profile, const QString& settingsFile)
{
    // An empty profile means Thunderbird has never been set up; otherwise the profile is named.
    const QString what =
        profile.isEmpty()
            ? QStringLiteral(
                  "Thunderbird has not been set up for this user yet (it has no profile)")
            : QStringLiteral("Thunderbird has no mail account yet (profile %1)").arg(profile);
    return what + QStringLiteral(", so it would open its account set-up instead of the messages.") +
           ParagraphBreak +
           QStringLiteral("Open Thunderbird and set up your mail account first, or set "
                          "Client=drafts %1 to save each message as a file instead.")
               .arg(settingPlace(settingsFile));
}

QString withoutAccount(const QString& program, const QString& missing, const QString& consequence,
                       const QString& settingsFile)
{
    // With program "Evolution", missing "no mail account" and consequence "it would open its
    // set-up" this gives "Evolution has no mail account, so it would open its set-up."
    return QStringLiteral("%1 has %2, so %3.").arg(program, missing, consequence) + ParagraphBreak +
           QStringLiteral("Open %1 and set up your mail account first, or set Client=drafts %2 "
                          "to save each message as a file instead.")
               .arg(program, settingPlace(settingsFile));
}

QString draftsFolderUnusable(const QString& reason, const QString& settingsFile)
{
    // A full stop is appended, so reason is passed without one.
    return reason + QLatin1Char('.') + ParagraphBreak +
           QStringLiteral("Choose a folder you can write to with DraftsFolder %1, or choose a "
                          "mail program there with Client (auto, thunderbird, evolution or kmail).")
               .arg(settingPlace(settingsFile));
}

QString bodyTooLong(const CommandLineClient& client, qsizetype characters,
                    qsizetype allowedCharacters, const QString& settingsFile)
{
    // The C locale keeps the character counts independent of the user's locale.
    const QLocale c = QLocale::c();
    return QStringLiteral("The message body is %1 characters long, but %2 can take at most %3 "
                          "characters of it: it gets the body on its command line, which "
                          "takes at most 128 KB in one argument. Nothing was composed.")
               .arg(c.toString(characters), client.name, c.toString(allowedCharacters)) +
           ParagraphBreak + QStringLiteral("Shorten the body, ") + chooseAnother(settingsFile);
}

QString fieldsTooLong(const CommandLineClient& client, const QString& settingsFile)
{
    // No counts are given here, only the program name and the 128 KB limit.
    return QStringLiteral("The subject and addresses are too long for %1, which gets them on "
                          "its command line (at most 128 KB in one argument). Nothing was "
                          "composed.")
               .arg(client.name) +
           ParagraphBreak + QStringLiteral("Shorten them, ") + chooseAnother(settingsFile);
}

} // namespace MailProgramTexts

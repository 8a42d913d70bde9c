#pragma once

#include <QString>

struct CommandLineClient;

// What the user reads when the chosen mail program cannot take the messages: the
// program, the real reason, and which setting of which file to change.
namespace MailProgramTexts {

QString notInstalled(const CommandLineClient& client, const QString& settingsFile);
// Thunderbird without a profile (profile empty) or without a mail account in it.
QString thunderbirdWithoutAccount(const QString& profile, const QString& settingsFile);
// A mail program with no account to send from: what is missing, in words (naming the
// file or folder that lacks it), and what the program would do instead.
QString withoutAccount(const QString& program, const QString& missing, const QString& consequence,
                       const QString& settingsFile);
// reason names the folder and what went wrong.
QString draftsFolderUnusable(const QString& reason, const QString& settingsFile);
QString bodyTooLong(const CommandLineClient& client, qsizetype characters,
                    qsizetype allowedCharacters, const QString& settingsFile);
QString fieldsTooLong(const CommandLineClient& client, const QString& settingsFile);

} // namespace MailProgramTexts

#pragma once

#include <QString>

struct CommandLineClient;

// What the user reads when the chosen mail program cannot take the messages: the
// program, the real reason, and which setting of which file to change.
namespace MailProgramTexts {

QString notInstalled(const CommandLineClient& client, const QString& settingsFile);
// Thunderbird without a profile (profile empty) or without a mail account in it.
QString thunderbirdWithoutAccount(const QString& profile, const QString& settingsFile);
// reason names the folder and what went wrong.
QString draftsFolderUnusable(const QString& reason, const QString& settingsFile);
QString bodyTooLong(const CommandLineClient& client, qsizetype characters,
                    qsizetype allowedCharacters, const QString& settingsFile);
QString fieldsTooLong(const CommandLineClient& client, const QString& settingsFile);

} // namespace MailProgramTexts

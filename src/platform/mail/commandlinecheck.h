#pragma once

#include <optional>
#include <QString>
#include <QStringList>

struct CommandLineClient;

// Checked once before a run composes anything: whether messages with this subject,
// body and recipient entries fit the client's command line, a long body through a
// file where the program reads one. Gives the message for the user when they do not.
std::optional<QString> commandLineRefusal(const CommandLineClient& client, const QString& program,
                                          const QString& subject, const QStringList& recipients,
                                          const QString& body, const QString& settingsFile);

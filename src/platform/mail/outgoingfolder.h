#pragma once

#include <chrono>
#include <QString>

// Copies of attachments for mail programs that read them only when the user presses
// Send: kept in the user's data folder, in outgoing/<time>-<n>/, and removed at a
// later start once they are old enough that no message can still be waiting.
namespace OutgoingFolder {

inline constexpr std::chrono::days KeepFor{14};

// The user's data folder + "/outgoing".
QString root();

// Copies file into a new folder of its own under root(), keeping the name; gives the
// copy's path. Throws Failure.
QString stage(const QString& file, const QString& name);

// Removes the staged folders last changed before now - age.
void removeOlderThan(std::chrono::days age);

} // namespace OutgoingFolder

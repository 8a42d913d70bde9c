#pragma once

#include <chrono>
#include <QString>

// Copies of attachments for mail programs that read them only when the user presses
// Send: kept in the user's data folder, in outgoing/<time>-<n>/. A copy shares its
// bytes with the source where the file system allows (SharedCopy), and the messages of
// one run share one copy. A copy handed to a mail program is removed at a later start
// once it is old enough that no message can still be waiting; one that no program
// was given goes at once, or at the next start when its process ended first.
namespace OutgoingFolder {

inline constexpr std::chrono::days KeepFor{14};

// The user's data folder + "/outgoing".
QString root();

// A copy of file under name, new or the one already made from the same file; gives
// its path. Throws Failure with the system's reason.
QString stage(const QString& file, const QString& name);

// A mail program is about to be given the staged copy at path.
void handOver(const QString& path);
// The program given the copy could not be started: when no other program has it,
// the copy is removed.
void takeBack(const QString& path);

// Removes the staged folders last changed before now - age, and those of ended
// processes that were never handed to a mail program.
void removeOlderThan(std::chrono::days age);

} // namespace OutgoingFolder

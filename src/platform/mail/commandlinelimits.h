#pragma once

#include <QString>
#include <QStringList>

// What the system lets one started program receive: Linux takes at most 128 KB in
// one argument and, in all, the argument space less the environment (2 MB on most
// systems).
namespace CommandLineLimits {

inline constexpr qsizetype ArgumentBytes = 128 * 1024; // the final NUL included

// The bytes left for the program and its arguments, the environment taken off.
qsizetype totalBytes();

// True when program and arguments, as the system receives them, fit both limits.
bool fits(const QString& program, const QStringList& arguments);

} // namespace CommandLineLimits

#include "commandlinelimits.h"

#include <cstring>
#include <QFile>
#include <unistd.h>

extern char** environ;

namespace CommandLineLimits {
namespace {
// Each string costs its bytes, its NUL and the pointer to it.
qsizetype stringCost(qsizetype bytes)
{
    return bytes + 1 + static_cast<qsizetype>(sizeof(char*));
}

// Room kept for what the system and the started program add (the program's own
// path as the loader passes it, alignment).
constexpr qsizetype Reserve = 4096;
} // namespace

qsizetype totalBytes()
{
    const long maximum = ::sysconf(_SC_ARG_MAX);
    qsizetype available = maximum > 0 ? maximum : 128 * 1024;
    for (char** variable = environ; variable && *variable; ++variable)
        available -= stringCost(static_cast<qsizetype>(std::strlen(*variable)));
    return available - Reserve;
}

bool fits(const QString& program, const QStringList& arguments)
{
    qsizetype total = stringCost(QFile::encodeName(program).size());
    for (const QString& argument : arguments) {
        const qsizetype bytes = QFile::encodeName(argument).size();
        if (bytes + 1 > ArgumentBytes)
            return false;
        total += stringCost(bytes);
    }
    return total <= totalBytes();
}

} // namespace CommandLineLimits

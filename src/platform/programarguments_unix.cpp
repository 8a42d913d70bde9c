#include "programarguments.h"
#include "systemnames.h"

QStringList ProgramArguments(int argc, char* argv[])
{
    // From argv rather than QCoreApplication::arguments(), which replaces bytes that are
    // not UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << SystemNames::decode(argv[i]);
    return arguments;
}

#include "programarguments.h"

#include <QCoreApplication>

QStringList ProgramArguments(int, char*[])
{
    // The wide command line: names on Windows are UTF-16 already.
    return QCoreApplication::arguments().mid(1);
}

/*
 * On Unix, named pipes come from mkfifo with mode 0600, and both device files and owner modes are
 * reported as present.
 */
#include "testplatform.h"

#include <QFile>
#include <sys/stat.h>

namespace TestPlatform {

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool hasDeviceFiles()
{
    return true;
}

bool hasOwnerModes()
{
    return true;
}

} // namespace TestPlatform

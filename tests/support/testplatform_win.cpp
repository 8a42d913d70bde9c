/*
 * On Windows, none of these three facilities is reported as available.
 */
#include "testplatform.h"

namespace TestPlatform {

bool makeFifo(const QString&)
{
    return false;
}

bool hasDeviceFiles()
{
    return false;
}

bool hasOwnerModes()
{
    return false;
}

} // namespace TestPlatform

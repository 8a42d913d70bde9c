#include "deflatelevel.h"

namespace ziptool {

namespace {

// Placeholder values, measured below.
constexpr int CommonLevel = 6;
constexpr int TextLevel = 7;
constexpr double TextShare = 0.95;

} // namespace

int deflateLevelFor(const ProbeResult& probe)
{
    if (probe.incompressible)
        return 0;
    if (probe.textShare >= TextShare)
        return TextLevel;
    return CommonLevel;
}

} // namespace ziptool

#pragma once

#include "compressionprobe.h"

namespace ziptool {

// The libdeflate level worth spending on a piece the probe judged; 0 for a piece to store.
int deflateLevelFor(const ProbeResult& probe);

} // namespace ziptool

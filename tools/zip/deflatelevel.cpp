#include "deflatelevel.h"

namespace ziptool {

namespace {

// Measured with libdeflate 1.14 on 8 MB pieces of the benchmark corpora (CPU time per piece).
//
// Binary data (machine code, tables, already-compressed documents) at level 6: level 7 makes
// it only 0.2 % smaller for 37 % more time, level 5 0.3 % larger for 14 % less; PDFs, PNGs
// and office documents deflate hardly faster at level 1 than at level 6.
constexpr int BinaryLevel = 6;
// Text and source at level 7: 1.4-2.4 % smaller than at level 6 for 40-75 % more time, the
// best return on extra time there is (0.5 MB per CPU-second, binary data 0.15); level 8
// would save another 1 % for 2.5 times as long.
constexpr int TextLevel = 7;
// Pieces of text and source have 99-100 % printable bytes, machine code and compressed data
// under 45 %; 0.90 and 0.95 pick the same pieces of mixed files within 0.02 % of their size.
constexpr double TextShare = 0.95;

} // namespace

int deflateLevelFor(const ProbeResult& probe)
{
    if (probe.incompressible)
        return 0;
    return probe.textShare >= TextShare ? TextLevel : BinaryLevel;
}

} // namespace ziptool

/*
 * Decides whether a file spanning several pieces is deflated: the first piece is probed in memory,
 * each later piece only through samples read from the file at the places samplesOf() gives, and
 * the first piece that could shrink ends the reading.
 */
#include "entrymethod.h"

#include "compressionprobe.h"
#include "sourcefile.h"

#include <algorithm>
#include <span>
#include <vector>

namespace ziptool {

bool fileWorthDeflating(SourceFile& file, uint64_t fileSize, const uint8_t* firstPiece,
                        size_t pieceSize, CompressionProbe& probe)
{
    if (!probe.judge(firstPiece, static_cast<size_t>(std::min<uint64_t>(pieceSize, fileSize)))
             .incompressible)
        return true;
    std::vector<uint8_t> buffer;
    for (uint64_t start = pieceSize; start < fileSize; start += pieceSize) {
        const auto size = static_cast<size_t>(std::min<uint64_t>(pieceSize, fileSize - start));
        const std::vector<CompressionProbe::Sample> places = CompressionProbe::samplesOf(size);
        size_t total = 0;
        for (const auto& place : places)
            total += place.size;
        // Sized before any span is taken, so the spans below stay valid; an 8 MB piece gets four
        // 32 KB samples, 128 KB.
        buffer.resize(total);
        std::vector<std::span<const uint8_t>> samples;
        size_t at = 0;
        for (const auto& place : places) {
            // A file that shrank meanwhile gives shorter samples; reading it fails later.
            const size_t got = file.readAt(start + place.offset, buffer.data() + at, place.size);
            samples.emplace_back(buffer.data() + at, got);
            at += place.size;
        }
        if (!probe.judgeSamples(samples).incompressible)
            return true;
    }
    // Reached only when every piece was judged incompressible.
    return false;
}

} // namespace ziptool

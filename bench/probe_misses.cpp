// Counts the probe's misses on a corpus: pieces it sends to "stored" that libdeflate's level 6
// would have shrunk by more than 1 %. Pieces as the archiver cuts them (8 MB).
//
//   probe_misses FOLDER
#include "compressionprobe.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <libdeflate.h>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: probe_misses FOLDER\n");
        return 2;
    }
    // Pieces of 8 MiB (8 << 20 bytes); the output buffer below is sized by the deflate bound for
    // this length, so every piece fits, a file's shorter last piece included.
    constexpr size_t PieceSize = 8 << 20;
    ziptool::CompressionProbe probe;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    std::vector<uint8_t> piece(PieceSize);
    std::vector<uint8_t> output(libdeflate_deflate_compress_bound(nullptr, PieceSize));
    size_t pieces = 0, stored = 0, misses = 0;
    uint64_t storedBytes = 0, missedSaving = 0;
    for (const auto& entry : fs::recursive_directory_iterator(
             argv[1], fs::directory_options::follow_directory_symlink)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        for (;;) {
            file.read(reinterpret_cast<char*>(piece.data()), PieceSize);
            const auto size = static_cast<size_t>(file.gcount());
            if (size == 0)
                break;
            ++pieces;
            // Only pieces the probe calls incompressible are compared with libdeflate; the rest
            // just add to the piece count.
            if (probe.judge(piece.data(), size).incompressible) {
                ++stored;
                storedBytes += size;
                const size_t deflated = libdeflate_deflate_compress(
                    compressor, piece.data(), size, output.data(), output.size());
                // A miss saves more than 1 %: a 1,000,000-byte piece deflated to 985,000 counts,
                // since 98,500,000 < 99,000,000, while one deflated to 990,000 would not.
                if (deflated * 100 < size * 99) {
                    ++misses;
                    missedSaving += size - deflated;
                    std::fprintf(stderr, "miss: %s (%zu bytes, %.2f %% smaller at level 6)\n",
                                 entry.path().c_str(), size, 100.0 - 100.0 * deflated / size);
                }
            }
            // A short read means the file ended; a file of exactly whole pieces ends instead on
            // the next read returning nothing.
            if (size < PieceSize)
                break;
        }
    }
    libdeflate_free_compressor(compressor);
    // Sizes are reported in decimal units, dividing by 1e6 and 1e3.
    std::printf("probe: pieces=%zu stored=%zu stored_mb=%.1f misses=%zu missed_kb=%.1f\n", pieces,
                stored, storedBytes / 1e6, misses, missedSaving / 1e3);
    return 0;
}

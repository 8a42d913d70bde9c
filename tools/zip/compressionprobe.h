#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct libdeflate_compressor;

namespace ziptool {

// What a few samples of a piece say about deflating all of it.
struct ProbeResult
{
    // No sample shrank by the store threshold: deflating would waste its time.
    bool incompressible = false;
    // All samples together, deflated at the fastest level, against their size.
    double sampleRatio = 1.0;
    // Share of printable ASCII and white space among bytes spread over the piece.
    double textShare = 0.0;
};

// Judges a piece from samples spread over it, each deflated at libdeflate's fastest level:
// 1.5 to 6 % of a piece, so a photo or an archive costs a few samples instead of a full
// deflate. One probe per thread.
class CompressionProbe
{
public:
    struct Sample
    {
        size_t offset;
        size_t size;
    };

    CompressionProbe();
    ~CompressionProbe();
    CompressionProbe(const CompressionProbe&) = delete;
    CompressionProbe& operator=(const CompressionProbe&) = delete;

    // Where the samples of a piece of this size lie: a small piece is sampled whole.
    static std::vector<Sample> samplesOf(size_t pieceSize);

    ProbeResult judge(const uint8_t* piece, size_t size);
    // The same judgement from the samples alone, as samplesOf() places them.
    ProbeResult judgeSamples(std::span<const std::span<const uint8_t>> samples);

private:
    struct Deleter
    {
        void operator()(libdeflate_compressor* compressor) const;
    };
    std::unique_ptr<libdeflate_compressor, Deleter> m_fastest;
    std::vector<uint8_t> m_output;
};

} // namespace ziptool

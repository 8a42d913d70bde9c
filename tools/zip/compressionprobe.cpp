#include "compressionprobe.h"

#include <algorithm>
#include <libdeflate.h>
#include <new>

namespace ziptool {

namespace {

// Samples of 32 KB, one per 2 MB of the piece, two to four: probing every piece of the 404 MB
// generated corpus takes 0.06 CPU-seconds, 1 % of deflating it at level 6; the 288 MB of
// attachments 0.1, where four samples per photo took twice that. Samples of 16 KB judge
// JPEG data compressible (their headers weigh more) and deflating it cost 0.9 CPU-seconds.
constexpr size_t SampleSize = 32 << 10;
constexpr size_t SampleSpacing = 2 << 20;
constexpr size_t MinSamples = 2;
constexpr size_t MaxSamples = 4;
// A sample must come out smaller than this share of itself to count as compressible. Pieces
// that shrink less are stored: deflating the photos of the attachments corpus would cost a
// CPU-second per 100 MB (level 1) to save 0.3 %. Of the 189 pieces stored in both corpora,
// none would have shrunk by more than 1 % at level 6.
constexpr double StoreThreshold = 0.99;
// Every this many bytes one is looked at to tell text from binary data.
constexpr size_t TextProbeStride = 61;

bool isTextByte(uint8_t c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

void CompressionProbe::Deleter::operator()(libdeflate_compressor* compressor) const
{
    libdeflate_free_compressor(compressor);
}

CompressionProbe::CompressionProbe()
    : m_fastest(libdeflate_alloc_compressor(1)),
      m_output(libdeflate_deflate_compress_bound(nullptr, SampleSize))
{
    if (!m_fastest)
        throw std::bad_alloc();
}

CompressionProbe::~CompressionProbe() = default;

std::vector<CompressionProbe::Sample> CompressionProbe::samplesOf(size_t pieceSize)
{
    std::vector<Sample> samples;
    const size_t count = std::clamp(pieceSize / SampleSpacing, MinSamples, MaxSamples);
    if (pieceSize <= count * SampleSize) {
        for (size_t offset = 0; offset < pieceSize; offset += SampleSize)
            samples.push_back({offset, std::min(SampleSize, pieceSize - offset)});
        return samples;
    }
    const size_t stride = (pieceSize - SampleSize) / (count - 1);
    for (size_t i = 0; i < count; ++i)
        samples.push_back({i * stride, SampleSize});
    return samples;
}

ProbeResult CompressionProbe::judge(const uint8_t* piece, size_t size)
{
    std::vector<std::span<const uint8_t>> samples;
    for (const Sample& sample : samplesOf(size))
        samples.emplace_back(piece + sample.offset, sample.size);
    return judgeSamples(samples);
}

ProbeResult CompressionProbe::judgeSamples(std::span<const std::span<const uint8_t>> samples)
{
    ProbeResult result;
    result.incompressible = true;
    size_t input = 0, output = 0, probed = 0, text = 0;
    for (const std::span<const uint8_t> sample : samples) {
        size_t length = libdeflate_deflate_compress(m_fastest.get(), sample.data(), sample.size(),
                                                    m_output.data(), m_output.size());
        if (length == 0 || length > sample.size())
            length = sample.size();
        if (static_cast<double>(length) < StoreThreshold * static_cast<double>(sample.size()))
            result.incompressible = false;
        input += sample.size();
        output += length;
        for (size_t i = 0; i < sample.size(); i += TextProbeStride, ++probed)
            text += isTextByte(sample[i]);
    }
    if (input > 0)
        result.sampleRatio = static_cast<double>(output) / static_cast<double>(input);
    if (probed > 0)
        result.textShare = static_cast<double>(text) / static_cast<double>(probed);
    return result;
}

} // namespace ziptool

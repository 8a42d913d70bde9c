#include "piececompressor.h"

#include "deflateblocks.h"

#include <libdeflate.h>
#include <stdexcept>

namespace ziptool {

namespace {

// An empty uncompressed block after a byte boundary: LEN 0, NLEN 0xFFFF.
constexpr uint8_t EmptyStoredBlockTail[] = {0x00, 0x00, 0xFF, 0xFF};

} // namespace

void PieceCompressor::Deleter::operator()(libdeflate_compressor* compressor) const
{
    libdeflate_free_compressor(compressor);
}

PieceCompressor::PieceCompressor() = default;

PieceCompressor::~PieceCompressor() = default;

size_t PieceCompressor::outputBound(size_t inputSize)
{
    return libdeflate_deflate_compress_bound(nullptr, inputSize) + sizeof EmptyStoredBlockTail + 1;
}

libdeflate_compressor* PieceCompressor::compressorFor(int level)
{
    auto& compressor = m_compressors.at(static_cast<size_t>(level));
    if (!compressor) {
        compressor.reset(libdeflate_alloc_compressor(level));
        if (!compressor)
            throw std::bad_alloc();
    }
    return compressor.get();
}

size_t PieceCompressor::deflatePiece(const uint8_t* input, size_t size, bool last, int level,
                                     uint8_t* output)
{
    size_t length = libdeflate_deflate_compress(compressorFor(level), input, size, output,
                                                libdeflate_deflate_compress_bound(nullptr, size));
    if (length == 0)
        throw std::logic_error("deflate output exceeded its bound");
    if (!last)
        makeJoinable(output, length);
    return length;
}

// Clears the final flag of the last block and appends an empty uncompressed block, which
// starts in the padding bits of the last byte when at least its three header bits fit there
// and in one more zero byte otherwise. The stream then ends on a byte boundary in the middle
// of a deflate stream, ready for the next piece's blocks.
void PieceCompressor::makeJoinable(uint8_t* stream, size_t& length)
{
    const FinalBlock final = findFinalBlock(stream, length);
    stream[final.headerBit / 8] &= static_cast<uint8_t>(~(1u << (final.headerBit % 8)));
    if (final.paddingBits < 3)
        stream[length++] = 0x00;
    for (const uint8_t byte : EmptyStoredBlockTail)
        stream[length++] = byte;
}

} // namespace ziptool

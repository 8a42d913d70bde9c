#include "piececompressor.h"

#include <libdeflate.h>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace ziptool {

namespace {

// An empty uncompressed block after a byte boundary: LEN 0, NLEN 0xFFFF.
constexpr uint8_t EmptyStoredBlockTail[] = {0x00, 0x00, 0xFF, 0xFF};

} // namespace

// Walks a deflate stream block by block with zlib's inflate, to find where its final block
// starts and how many padding bits end it.
struct PieceCompressor::BlockScanner
{
    z_stream stream{};
    std::vector<uint8_t> scratch = std::vector<uint8_t>(256 << 10);

    BlockScanner()
    {
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            throw std::bad_alloc();
    }
    ~BlockScanner() { inflateEnd(&stream); }

    // Bit offset of the final block's header; paddingBits receives the unused bits of the
    // last byte.
    uint64_t finalBlockBit(const uint8_t* data, size_t length, int& paddingBits)
    {
        inflateReset(&stream);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(length);
        uint64_t nextHeaderBit = 0;
        for (;;) {
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
            const int result = inflate(&stream, Z_BLOCK);
            if (result != Z_OK && result != Z_STREAM_END)
                throw std::logic_error("deflate produced a stream that does not inflate");
            if (!(stream.data_type & 128))
                continue;
            const uint64_t usedBits = uint64_t(length - stream.avail_in) * 8;
            // Stopped at the end of a block: after the final one only padding is left,
            // after any other the next block's header follows.
            if (stream.data_type & 64) {
                if (stream.avail_in != 0)
                    throw std::logic_error("deflate left bytes after its final block");
                paddingBits = stream.data_type & 7;
                return nextHeaderBit;
            }
            nextHeaderBit = usedBits - (stream.data_type & 7);
        }
    }
};

void PieceCompressor::Deleter::operator()(libdeflate_compressor* compressor) const
{
    libdeflate_free_compressor(compressor);
}

PieceCompressor::PieceCompressor() : m_scanner(new BlockScanner) {}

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
    int paddingBits = 0;
    const uint64_t finalBit = m_scanner->finalBlockBit(stream, length, paddingBits);
    stream[finalBit / 8] &= static_cast<uint8_t>(~(1u << (finalBit % 8)));
    if (paddingBits < 3)
        stream[length++] = 0x00;
    for (const uint8_t byte : EmptyStoredBlockTail)
        stream[length++] = byte;
}

} // namespace ziptool

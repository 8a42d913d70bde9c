#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct libdeflate_compressor;

namespace ziptool {

// Deflates one piece of a file at a time with libdeflate. The pieces of one file are
// deflated independently (so on several cores at once) and still join into one deflate
// stream: every piece but the last ends with a non-final, byte-aligned block.
// One compressor per thread.
class PieceCompressor
{
public:
    PieceCompressor();
    ~PieceCompressor();
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    // Room the output of deflatePiece() may need for an input of this size.
    static size_t outputBound(size_t inputSize);

    // Deflates size bytes at level (1 to 9; 0 only frames the data as deflate's
    // uncompressed blocks) into output and returns the length written.
    size_t deflatePiece(const uint8_t* input, size_t size, bool last, int level, uint8_t* output);

private:
    libdeflate_compressor* compressorFor(int level);
    void makeJoinable(uint8_t* stream, size_t& length);

    struct Deleter
    {
        void operator()(libdeflate_compressor* compressor) const;
    };
    std::array<std::unique_ptr<libdeflate_compressor, Deleter>, 10> m_compressors;
};

} // namespace ziptool

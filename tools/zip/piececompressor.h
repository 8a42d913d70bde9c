#pragma once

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
    explicit PieceCompressor(int level);
    ~PieceCompressor();
    PieceCompressor(const PieceCompressor&) = delete;
    PieceCompressor& operator=(const PieceCompressor&) = delete;

    // Room the output of deflatePiece() may need for an input of this size.
    static size_t outputBound(size_t inputSize);

    // Deflates size bytes into output and returns the length written. With stored set,
    // the data is only framed as deflate's uncompressed blocks.
    size_t deflatePiece(const uint8_t* input, size_t size, bool last, bool stored, uint8_t* output);

    // True when samples spread over the data do not shrink even a little: deflating it at
    // full effort would waste the time.
    bool looksIncompressible(const uint8_t* input, size_t size);

private:
    void makeJoinable(uint8_t* stream, size_t& length);

    struct Compressors;
    std::unique_ptr<Compressors> m_compressors;
    struct BlockScanner;
    std::unique_ptr<BlockScanner> m_scanner;
};

} // namespace ziptool

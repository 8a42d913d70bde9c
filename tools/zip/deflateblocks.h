#pragma once

#include <cstddef>
#include <cstdint>

namespace ziptool {

// Where the final block of a complete raw deflate stream starts, found by decoding its
// blocks' codes without producing their data. Throws std::logic_error when the stream is
// not one complete deflate stream of exactly length bytes.
struct FinalBlock
{
    uint64_t headerBit; // offset of the final block's first header bit
    int paddingBits;    // unused bits after it in the last byte
};
FinalBlock findFinalBlock(const uint8_t* stream, size_t length);

} // namespace ziptool

#include "deflateblocks.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ziptool {

namespace {

[[noreturn]] void malformed()
{
    throw std::logic_error("deflate produced a stream that does not decode");
}

// Reads a deflate stream's bits, least significant first, at most 32 at a time.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}

    // Makes at least 56 bits available; past the end they read as zero, and a reader that
    // runs more than a few bytes past it is lost.
    void refill()
    {
        if (m_next + 8 <= m_length) {
            uint64_t word;
            std::memcpy(&word, m_data + m_next, 8);
            m_buffer |= word << m_count;
            m_next += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            if (m_next >= m_length + 8)
                malformed();
            m_buffer |= uint64_t(m_next < m_length ? m_data[m_next] : 0) << m_count;
            ++m_next;
            m_count += 8;
        }
    }
    uint32_t peek(unsigned bits) const { return uint32_t(m_buffer & ((uint64_t(1) << bits) - 1)); }
    void drop(unsigned bits)
    {
        m_buffer >>= bits;
        m_count -= bits;
    }
    uint32_t take(unsigned bits)
    {
        const uint32_t value = peek(bits);
        drop(bits);
        return value;
    }
    uint64_t position() const { return uint64_t(m_next) * 8 - m_count; }
    // Continues at a byte offset, as after an uncompressed block.
    void seekByte(uint64_t byte)
    {
        if (byte > m_length)
            malformed();
        m_next = size_t(byte);
        m_buffer = 0;
        m_count = 0;
    }

private:
    const uint8_t* m_data;
    size_t m_length;
    size_t m_next = 0; // next byte to load
    uint64_t m_buffer = 0;
    unsigned m_count = 0;
};

// A canonical Huffman code as one lookup table indexed by the next maxBits stream bits:
// entry = symbol << 5 | bits to drop, Invalid where no code begins.
class HuffmanTable
{
public:
    static constexpr uint16_t Invalid = 0;

    // extraBits[s], when given, is added to what decoding symbol s drops: the caller only
    // needs to know that the symbol is there, not its extra bits' value.
    void build(const uint8_t* lengths, unsigned count, const uint8_t* extraBits = nullptr)
    {
        std::array<unsigned, 16> perLength{};
        m_bits = 0;
        for (unsigned s = 0; s < count; ++s) {
            ++perLength[lengths[s]];
            m_bits = std::max<unsigned>(m_bits, lengths[s]);
        }
        perLength[0] = 0;
        m_bits = std::max(m_bits, 1u);
        std::array<unsigned, 16> next{};
        unsigned code = 0;
        for (unsigned length = 1; length <= 15; ++length) {
            code = (code + perLength[length - 1]) << 1;
            next[length] = code;
        }
        m_entries.assign(size_t(1) << m_bits, Invalid);
        for (unsigned s = 0; s < count; ++s) {
            const unsigned length = lengths[s];
            if (length == 0)
                continue;
            const unsigned canonical = next[length]++;
            if (canonical >= (1u << length))
                malformed(); // more codes than the lengths allow
            unsigned reversed = 0;
            for (unsigned i = 0; i < length; ++i)
                reversed |= ((canonical >> i) & 1) << (length - 1 - i);
            for (size_t at = reversed; at < m_entries.size(); at += size_t(1) << length)
                m_entries[at] = uint16_t(s << 5 | (length + (extraBits ? extraBits[s] : 0)));
        }
    }
    unsigned decode(BitReader& reader) const
    {
        const uint16_t entry = m_entries[reader.peek(m_bits)];
        if (entry == Invalid)
            malformed();
        reader.drop(entry & 31);
        return entry >> 5;
    }

private:
    std::vector<uint16_t> m_entries;
    unsigned m_bits = 1;
};

// Extra bits after each literal/length symbol (none after literals and the end of a block)
// and after each distance symbol.
constexpr std::array<uint8_t, 288> LiteralExtraBits = [] {
    std::array<uint8_t, 288> bits{};
    constexpr uint8_t lengths[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    for (unsigned i = 0; i < 29; ++i)
        bits[257 + i] = lengths[i];
    return bits;
}();
constexpr uint8_t DistanceExtraBits[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6, 6,
                                           7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

void readDynamicCodes(BitReader& reader, HuffmanTable& literals, HuffmanTable& distances)
{
    reader.refill();
    const unsigned literalCount = reader.take(5) + 257;
    const unsigned distanceCount = reader.take(5) + 1;
    const unsigned lengthCodeCount = reader.take(4) + 4;
    uint8_t codeLengths[19] = {};
    for (unsigned i = 0; i < lengthCodeCount; ++i) {
        reader.refill();
        codeLengths[CodeLengthOrder[i]] = uint8_t(reader.take(3));
    }
    HuffmanTable lengthCode;
    lengthCode.build(codeLengths, 19);
    uint8_t lengths[286 + 30] = {};
    for (unsigned i = 0; i < literalCount + distanceCount;) {
        reader.refill();
        const unsigned symbol = lengthCode.decode(reader);
        unsigned repeat = 1;
        uint8_t value = uint8_t(symbol);
        if (symbol == 16) {
            if (i == 0)
                malformed();
            value = lengths[i - 1];
            repeat = 3 + reader.take(2);
        } else if (symbol == 17) {
            value = 0;
            repeat = 3 + reader.take(3);
        } else if (symbol == 18) {
            value = 0;
            repeat = 11 + reader.take(7);
        }
        if (i + repeat > literalCount + distanceCount)
            malformed();
        for (; repeat > 0; --repeat)
            lengths[i++] = value;
    }
    literals.build(lengths, literalCount, LiteralExtraBits.data());
    distances.build(lengths + literalCount, distanceCount, DistanceExtraBits);
}

void buildFixedCodes(HuffmanTable& literals, HuffmanTable& distances)
{
    uint8_t lengths[288];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    literals.build(lengths, 288, LiteralExtraBits.data());
    std::memset(lengths, 5, 30);
    distances.build(lengths, 30, DistanceExtraBits);
}

// Skips the codes of one block up to and including its end-of-block code.
void skipCodes(BitReader& reader, const HuffmanTable& literals, const HuffmanTable& distances)
{
    for (;;) {
        reader.refill(); // a length and a distance with their extra bits take at most 48
        const unsigned symbol = literals.decode(reader);
        if (symbol < 256)
            continue;
        if (symbol == 256)
            return;
        if (symbol > 285 || distances.decode(reader) >= 30)
            malformed();
    }
}

} // namespace

FinalBlock findFinalBlock(const uint8_t* stream, size_t length)
{
    BitReader reader(stream, length);
    HuffmanTable literals, distances;
    for (;;) {
        reader.refill();
        const uint64_t header = reader.position();
        const bool final = reader.take(1) != 0;
        const unsigned type = reader.take(2);
        if (type == 0) {
            const uint64_t byte = (reader.position() + 7) / 8;
            reader.seekByte(byte);
            reader.refill();
            const uint32_t size = reader.take(16);
            if ((reader.take(16) ^ size) != 0xFFFF)
                malformed();
            reader.seekByte(byte + 4 + size);
        } else if (type == 1 || type == 2) {
            if (type == 1)
                buildFixedCodes(literals, distances);
            else
                readDynamicCodes(reader, literals, distances);
            skipCodes(reader, literals, distances);
        } else {
            malformed();
        }
        if (final) {
            const uint64_t end = reader.position();
            if ((end + 7) / 8 != length)
                malformed();
            return {header, int((8 - end % 8) % 8)};
        }
    }
}

} // namespace ziptool

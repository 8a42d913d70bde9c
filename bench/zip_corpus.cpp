// Writes a deterministic corpus of about 390 MB that looks like what people send by mail:
// text and source, shared libraries, already-compressed images and archives, one 150 MB
// mixed file and 300 small files. Same seed, same bytes, on every machine.
//
//   zip_corpus FOLDER
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <libdeflate.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::string;

namespace {

// Sixty-four-bit generator whose whole state is one counter advanced by a fixed step; each output
// mixes the counter through two multiply-xorshift rounds, so the same seed gives the same sequence
// everywhere.
class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Takes the remainder, so n must not be zero; the result lies in [0, n).
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    // Index in [0, n) with a Zipf-like bias towards small values.
    size_t skewed(size_t n)
    {
        // Cubing a fraction below one pulls results towards zero: with n = 4, a fraction of 0.7
        // gives 4 × 0.343 = 1.37, index 1, and only fractions above about 0.91 reach index 3.
        const double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
        return std::min(n - 1, static_cast<size_t>(static_cast<double>(n) * u * u * u));
    }

private:
    uint64_t m_state;
};

// Words of made-up syllables, short ones first, drawn with Zipf's law; each word has a few
// usual followers, so phrases repeat as in real prose.
class Vocabulary
{
public:
    Vocabulary(Random& rnd, size_t count)
    {
        static const char* onsets[] = {"",   "b",  "c",  "d",  "f",  "g",  "h",  "k", "l",
                                       "m",  "n",  "p",  "r",  "s",  "t",  "v",  "w", "st",
                                       "tr", "pl", "br", "th", "sh", "ch", "gr", "fl"};
        static const char* vowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "y"};
        static const char* codas[] = {"", "", "", "n", "r", "s", "t", "l", "nd", "ng", "st", "m"};
        for (size_t i = 0; i < count; ++i) {
            std::string w;
            // Each word has one to four syllables; the first syllable never takes onset 0, the
            // empty one, so every word starts with a letter, which prose relies on when it
            // capitalises.
            for (size_t n = 1 + rnd.skewed(4); n > 0; --n)
                w += std::string(onsets[w.empty() ? 1 + rnd.below(std::size(onsets) - 1)
                                                  : rnd.below(std::size(onsets))]) +
                     vowels[rnd.below(std::size(vowels))] + codas[rnd.below(std::size(codas))];
            m_words.push_back(w);
        }
        // A stable sort keeps equal-length words in generation order, so each word's index, and
        // with it the whole corpus, is the same with any standard library.
        std::stable_sort(m_words.begin(), m_words.end(),
                         [](const auto& a, const auto& b) { return a.size() < b.size(); });
        // Cumulative harmonic sums: word i gets weight 1/(i+1), so after the sort the shortest
        // words are drawn most often.
        double sum = 0;
        for (size_t i = 0; i < count; ++i)
            m_cumulative.push_back(sum += 1.0 / static_cast<double>(i + 1));
        // Three fixed followers per word, read by follower at word*3 + 0, 1 or 2.
        for (size_t i = 0; i < count * 3; ++i)
            m_followers.push_back(zipf(rnd));
    }
    size_t size() const { return m_words.size(); }
    const std::string& operator[](size_t i) const { return m_words[i]; }
    size_t zipf(Random& rnd) const
    {
        const double u = static_cast<double>(rnd.next() >> 11) / 9007199254740992.0;
        // Finds the first cumulative sum at or above a point spread over the total: with three
        // words the sums are 1, 1.5 and 1.83, so word 0 comes up about 55 % of the time.
        const auto it =
            std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u * m_cumulative.back());
        return std::min(m_words.size() - 1, static_cast<size_t>(it - m_cumulative.begin()));
    }
    size_t follower(Random& rnd, size_t word) const
    {
        // Seven times in ten, one of the word's three usual followers; otherwise a fresh Zipf
        // draw.
        return rnd.below(10) < 7 ? m_followers[word * 3 + rnd.below(3)] : zipf(rnd);
    }

private:
    std::vector<std::string> m_words;
    std::vector<double> m_cumulative;
    std::vector<size_t> m_followers;
};

Bytes prose(Random& rnd, const Vocabulary& words, size_t size)
{
    Bytes out;
    out.reserve(size + 64);
    size_t sentence = 0;
    size_t previous = 0;
    while (out.size() < size) {
        previous = words.follower(rnd, previous);
        std::string w = words[previous];
        // Capitalises a sentence's first word by subtracting 32, the ASCII distance from lower to
        // upper case; sentences run 7 to 20 words.
        if (sentence == 0)
            w[0] = static_cast<char>(w[0] - 32);
        out += w;
        if (++sentence > 6 + rnd.below(14)) {
            out += rnd.below(8) == 0 ? ".\n\n" : ". ";
            sentence = 0;
        } else {
            out += rnd.below(12) == 0 ? ", " : " ";
        }
    }
    // The last word usually overshoots; cutting gives exactly the requested length.
    out.resize(size);
    return out;
}

Bytes source(Random& rnd, const Vocabulary& words, size_t size)
{
    static const char* types[] = {"int", "size_t", "const char*", "double", "bool", "auto"};
    Bytes out;
    while (out.size() < size) {
        // Indexes below reach up to 1999, so the vocabulary must hold at least 2000 words.
        const std::string fn = words[rnd.skewed(words.size())] + "_" + words[rnd.below(400)];
        out += "static " + std::string(types[rnd.below(6)]) + " " + fn + "(" + types[rnd.below(6)] +
               " " + words[rnd.below(50)] + ")\n{\n";
        for (size_t line = 3 + rnd.below(20); line > 0; --line) {
            out += std::string(4 * (1 + rnd.below(3)), ' ');
            out += rnd.below(4) == 0 ? "if (" + words[rnd.skewed(300)] + " > " +
                                           std::to_string(rnd.below(1000)) + ")\n"
                                     : words[rnd.skewed(300)] + " = " + words[rnd.skewed(2000)] +
                                           "(" + std::to_string(rnd.below(64)) + ");\n";
        }
        out += "    return " + words[rnd.below(100)] + ";\n}\n\n";
    }
    out.resize(size);
    return out;
}

// Machine code is a skewed stream of a few thousand instruction shapes with varied operands,
// followed by string and symbol tables: about as compressible as real shared libraries.
Bytes sharedLibrary(Random& rnd, const Vocabulary& words, size_t size)
{
    std::vector<Bytes> shapes;
    for (int i = 0; i < 1500; ++i) {
        Bytes s(1 + rnd.skewed(7), '\0');
        for (auto& c : s)
            c = static_cast<char>(rnd.skewed(256));
        shapes.push_back(s);
    }
    Bytes out("\x7f"
              "ELF\x02\x01\x01",
              7);
    out.resize(4096, '\0');
    // The first seven tenths are code, after a 4096-byte header of the ELF magic and zeros; the
    // rest imitates symbol names, each followed by 8 address bytes.
    while (out.size() < size * 7 / 10) {
        // Code repeats its idioms: prologues, calls, loads of the same fields.
        if (rnd.below(3) == 0 && out.size() > 8192) {
            const size_t length = 6 + rnd.below(20);
            out += out.substr(out.size() - 1 - rnd.skewed(8000) - length, length);
        }
        out += shapes[rnd.skewed(shapes.size())];
        if (rnd.below(4) == 0)
            for (int b = 0; b < 4; ++b)
                out += static_cast<char>(b == 0 ? rnd.skewed(256) : b == 1 ? rnd.below(16) : 0);
    }
    uint64_t address = 0x1000;
    while (out.size() < size) {
        const std::string name =
            "_ZN" + words[rnd.skewed(words.size())] + "E" + words[rnd.below(90)];
        out += name + '\0';
        // Addresses grow by 16 to 415 per symbol, like entries laid out in order.
        address += 16 + rnd.below(400);
        out.append(reinterpret_cast<const char*>(&address), 8);
    }
    out.resize(size);
    return out;
}

Bytes noise(Random& rnd, size_t size)
{
    Bytes out(size, '\0');
    // Eight random bytes at a time; when size is not a multiple of eight, the last few bytes stay
    // zero.
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint64_t v = rnd.next();
        std::copy_n(reinterpret_cast<const char*>(&v), 8, out.data() + i);
    }
    return out;
}

// Already-compressed data: real deflate output of generated content.
Bytes compressed(Random& rnd, const Vocabulary& words, size_t size)
{
    // One level-9 compressor, made on first use and kept for the whole run.
    static libdeflate_compressor* compressor = libdeflate_alloc_compressor(9);
    // Plain input is three times (prose) or twice (library) the target, so the deflate stream is
    // cut to size, or kept whole when it comes out shorter.
    Bytes plain = rnd.below(2) ? prose(rnd, words, size * 3) : sharedLibrary(rnd, words, size * 2);
    Bytes out(libdeflate_deflate_compress_bound(compressor, plain.size()), '\0');
    out.resize(libdeflate_deflate_compress(compressor, plain.data(), plain.size(), out.data(),
                                           out.size()));
    out.resize(std::min(out.size(), size));
    return out;
}

Bytes photo(Random& rnd, size_t size)
{
    // A four-byte JPEG-style marker in front of random bytes; size must be at least 4.
    return "\xff\xd8\xff\xe0" + noise(rnd, size - 4);
}

Bytes mixed(Random& rnd, const Vocabulary& words, size_t size)
{
    Bytes out;
    while (out.size() < size) {
        // Each part is 64 KiB plus up to 6 MiB; of the nine cases, prose and source get two each,
        // libraries three, compressed data one, and one gives zero bytes a quarter of the part
        // long.
        const size_t part = (64 << 10) + rnd.below(6 << 20);
        switch (rnd.below(9)) {
        case 0:
        case 1:
            out += prose(rnd, words, part);
            break;
        case 2:
        case 3:
            out += source(rnd, words, part);
            break;
        case 4:
        case 5:
        case 6:
            out += sharedLibrary(rnd, words, part);
            break;
        case 7:
            out += compressed(rnd, words, part);
            break;
        default:
            out += Bytes(part / 4, '\0');
            break;
        }
    }
    out.resize(size);
    return out;
}

void save(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    // Creates the folder first; the stream is a temporary, so the file is closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zip_corpus FOLDER\n");
        return 2;
    }
    const fs::path root = argv[1];
    // Every generator below draws from this one sequence in order, so adding, removing or
    // reordering a file changes the bytes of every file after it.
    Random rnd(20240611);
    const Vocabulary words(rnd, 30000);
    constexpr size_t mb = 1 << 20;

    for (int i = 0; i < 24; ++i)
        save(root / "text" / ("chapter " + std::to_string(i) + ".txt"),
             prose(rnd, words, mb + rnd.below(3 * mb)));
    for (int i = 0; i < 20; ++i)
        save(root / "src" / ("module_" + std::to_string(i) + ".c"),
             source(rnd, words, mb / 2 + rnd.below(3 * mb)));
    for (int i = 0; i < 14; ++i)
        save(root / "lib" / ("libpart" + std::to_string(i) + ".so"),
             sharedLibrary(rnd, words, 2 * mb + rnd.below(8 * mb)));
    for (int i = 0; i < 8; ++i)
        save(root / "photos" / ("IMG_" + std::to_string(1000 + i) + ".jpg"),
             photo(rnd, 2 * mb + rnd.below(5 * mb)));
    for (int i = 0; i < 4; ++i)
        save(root / "archives" / ("backup-" + std::to_string(i) + ".gz"),
             compressed(rnd, words, 2 * mb + rnd.below(5 * mb)));
    save(root / "disk.img", mixed(rnd, words, 150 * mb));
    for (int i = 0; i < 300; ++i) {
        // Small files run from 200 bytes to 200 + 65535, mostly near the small end; their kind
        // cycles with i % 4 and their folder with i % 7.
        const size_t size = 200 + rnd.skewed(64 << 10);
        const auto dir = root / "small" / ("group " + std::to_string(i % 7));
        switch (i % 4) {
        case 0:
            save(dir / ("note_" + std::to_string(i) + ".txt"), prose(rnd, words, size));
            break;
        case 1:
            save(dir / ("unit_" + std::to_string(i) + ".h"), source(rnd, words, size));
            break;
        case 2:
            save(dir / ("icon_" + std::to_string(i) + ".png"), compressed(rnd, words, size));
            break;
        default:
            save(dir / ("data_" + std::to_string(i) + ".bin"), sharedLibrary(rnd, words, size));
        }
    }
    return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>

namespace ziptool {

class CompressionProbe;
class SourceFile;

// Whether a file of several pieces is worth deflating: yes as soon as one of its pieces is.
// The archive names an entry's method before its data, so this is known before the first
// piece is written: the first piece is judged in memory, the others from their samples alone,
// read ahead at their places (about 1.5 % of the file, and only while no piece shrank).
// A file whose pieces are all incompressible is then stored whole.
bool fileWorthDeflating(SourceFile& file, uint64_t fileSize, const uint8_t* firstPiece,
                        size_t pieceSize, CompressionProbe& probe);

} // namespace ziptool

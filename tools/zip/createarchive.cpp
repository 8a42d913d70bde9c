#include "createarchive.h"

#include "archiveparts.h"
#include "piececompressor.h"

#include <utility>
#include <zlib.h>

namespace ziptool {

namespace {

// The fewest and the most bytes a file's data can take in the archive, known from its
// first piece: exactly when it has no other pieces or is stored.
std::pair<uint64_t, uint64_t> dataSizeRange(const Piece& first, size_t pieceSize)
{
    const uint64_t size = first.facts.size;
    if (!first.deflated)
        return {size, size};
    const uint64_t rest = size - first.inputSize;
    const uint64_t laterPieces = (rest + pieceSize - 1) / pieceSize;
    const uint64_t growth = PieceCompressor::outputBound(pieceSize) - pieceSize;
    return {first.outputSize, first.outputSize + rest + laterPieces * growth};
}

// Writes the pieces, in order, as the entries they belong to.
void writeEntries(Pipeline& pipeline, ArchiveParts& parts, size_t pieceSize)
{
    bool deflated = false;
    uint64_t size = 0;
    uint32_t crc = 0;
    while (Piece* piece = pipeline.next()) {
        if (piece->entry->isFolder) {
            parts.addFolder(*piece->entry);
            pipeline.release(piece);
            continue;
        }
        if (piece->first) {
            deflated = piece->deflated;
            const auto [fewest, most] = dataSizeRange(*piece, pieceSize);
            parts.beginFile(*piece->entry, piece->facts, deflated, fewest, most);
            size = 0;
            crc = 0;
        }
        if (deflated)
            parts.write(piece->output.get(), piece->outputSize);
        else
            parts.write(piece->input.get(), piece->inputSize);
        // A piece is a few megabytes: its length fits zlib's offset type on every system.
        crc = static_cast<uint32_t>(crc32_combine(crc, piece->crc, z_off_t(piece->inputSize)));
        size += piece->inputSize;
        if (piece->last)
            parts.endFile(size, crc);
        pipeline.release(piece);
    }
}

} // namespace

std::vector<std::filesystem::path> createArchive(const std::filesystem::path& archive,
                                                 const std::vector<std::filesystem::path>& inputs,
                                                 const PipelineSettings& settings,
                                                 std::optional<uint64_t> maxSize)
{
    const std::vector<PlannedEntry> plan = planEntries(inputs);
    ArchiveParts parts(archive, maxSize.value_or(ArchiveParts::Unlimited));
    {
        Pipeline pipeline(plan, settings);
        writeEntries(pipeline, parts, settings.pieceSize);
    }
    return parts.commit();
}

} // namespace ziptool

#include "createarchive.h"

#include "archivewriter.h"
#include "pendingarchive.h"

#include <zlib.h>

namespace ziptool {

namespace {

// Writes the pieces, in order, as the entries they belong to.
void writeEntries(Pipeline& pipeline, ArchiveWriter& writer)
{
    bool deflated = false;
    uint64_t size = 0;
    uint32_t crc = 0;
    while (Piece* piece = pipeline.next()) {
        if (piece->entry->isFolder) {
            writer.addFolder(piece->entry->name, piece->facts);
            pipeline.release(piece);
            continue;
        }
        if (piece->first) {
            deflated = piece->deflated;
            writer.beginFile(piece->entry->name, piece->facts, deflated);
            size = 0;
            crc = 0;
        }
        if (deflated)
            writer.write(piece->output.get(), piece->outputSize);
        else
            writer.write(piece->input.get(), piece->inputSize);
        crc = static_cast<uint32_t>(crc32_combine64(crc, piece->crc, piece->inputSize));
        size += piece->inputSize;
        if (piece->last)
            writer.endFile(size, crc);
        pipeline.release(piece);
    }
}

} // namespace

void createArchive(const std::filesystem::path& archive,
                   const std::vector<std::filesystem::path>& inputs,
                   const PipelineSettings& settings)
{
    const std::vector<PlannedEntry> plan = planEntries(inputs);
    PendingArchive pending(archive);
    {
        ArchiveWriter writer(pending.stream(), archive);
        Pipeline pipeline(plan, settings);
        writeEntries(pipeline, writer);
        writer.finish();
    }
    pending.commit();
}

} // namespace ziptool

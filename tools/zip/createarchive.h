#pragma once

#include "pipeline.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace ziptool {

// Packs the inputs into a new archive at archive, all or nothing: the archive appears,
// replacing any file of that name, only when every input is in it and it is on the disk.
// With maxSize, an archive that would be larger becomes several independent archives of
// at most maxSize bytes beside it (see ArchiveParts). Returns the paths of the archives
// written. Throws ZipFailure otherwise, with no archive and no temporary file left behind.
std::vector<std::filesystem::path> createArchive(const std::filesystem::path& archive,
                                                 const std::vector<std::filesystem::path>& inputs,
                                                 const PipelineSettings& settings,
                                                 std::optional<uint64_t> maxSize = std::nullopt);

} // namespace ziptool

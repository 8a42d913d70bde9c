#pragma once

#include "pipeline.h"

#include <filesystem>
#include <vector>

namespace ziptool {

// Packs the inputs into a new archive at archive, all or nothing: the archive appears,
// replacing any file of that name, only when every input is in it and it is on the disk.
// Throws ZipFailure otherwise, with no archive and no temporary file left behind.
void createArchive(const std::filesystem::path& archive,
                   const std::vector<std::filesystem::path>& inputs,
                   const PipelineSettings& settings);

} // namespace ziptool

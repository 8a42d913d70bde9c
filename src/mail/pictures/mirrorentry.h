#pragma once

#include <QString>

class QFileInfo;

// Puts an original beside the copies in a folder's mirror, so the archiver packs it
// from there under its place in the folder, without copying its bytes where the system
// allows.
namespace MirrorEntry {

// False when nothing could be put at place.
bool make(const QFileInfo& original, const QString& place);

} // namespace MirrorEntry

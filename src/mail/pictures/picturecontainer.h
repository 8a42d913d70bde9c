#pragma once

#include "pictureformat.h"

#include <QString>

// The parts of a JPEG, PNG or WebP file, walked without decoding its pixels. A copy keeps
// only what draws the picture: the coded pixels, their tables, transparency, animation
// and the colour profile. EXIF and XMP blocks, comments, text, other applications' blocks
// and whatever follows the picture's end are left out. A file cut short is copied as far
// as it goes.
namespace PictureContainer {

// True for the formats walked here.
bool walks(PictureFormat::Kind kind);

// True when source holds blocks other than those a copy keeps and its EXIF and XMP
// (which PictureDetails judges); also when it cannot be walked.
bool holdsOthers(const QString& source, PictureFormat::Kind kind);

// Writes the copy to target; false when source cannot be read or target written.
bool copyPixels(const QString& source, const QString& target, PictureFormat::Kind kind);

} // namespace PictureContainer

#pragma once

#include "keptdetails.h"
#include "pictureformat.h"
#include "walked.h"

#include <QString>

// A copy of a picture made anew of the parts that draw it (its coded pixels, the tables,
// transparency, animation and colour profile they need) and of the details kept, each
// rebuilt from the fields a decoder reads; nothing else the file holds goes along,
// wherever it is and whatever it is, known or not. The pixels are not decoded: their
// coded bytes are copied as they are. A picture cut short is made as far as it goes. One
// walker per format: JPEG, PNG, WebP, TIFF and BMP.
namespace PictureContainer {

// True for the formats made anew here.
bool rebuilds(PictureFormat::Kind kind);

// Writes the copy of source, of kind, to target. NotMade when source cannot be read or
// is not laid out as its kind is known here, or target cannot be written; CutShort when
// the file ends, or breaks off, before the picture does.
Walked rebuild(const QString& source, const QString& target, PictureFormat::Kind kind,
               const KeptDetails& kept);

} // namespace PictureContainer

#pragma once

#include "keptdetails.h"
#include "walked.h"

class ByteReader;
class QIODevice;

// A PNG made anew of the chunks that draw it: its header, palette, data and end, the
// frames of an animation, and transparency, gamma, chromaticities, colour profile
// (under a plain name), significant bits, background and pixel size, each only when its
// length is the one its fields take. Text, EXIF, XMP, times, every other chunk and anything
// after the end are left out; the compressed pixels are copied as they are. A picture
// cut short is made as far as it goes.
namespace PngRebuild {

// Writes to out the PNG of in with kept in it; NotMade when in does not start with a
// PNG's signature and header.
Walked rebuild(ByteReader& in, QIODevice& out, const KeptDetails& kept);

} // namespace PngRebuild

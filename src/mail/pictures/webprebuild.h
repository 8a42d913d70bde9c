#pragma once

#include "keptdetails.h"
#include "walked.h"

class ByteReader;
class QIODevice;

// A WebP made anew of the chunks that draw it: the coded pixels and their transparency,
// the animation and its frames (each with its pixels only), the colour profile, and an
// extended header whose flags say what it holds. EXIF, XMP, every other chunk, padding
// and anything after the picture's end are left out; the coded pixels are copied as they
// are. A picture cut short is made as far as it goes.
namespace WebpRebuild {

// What a walk found of the picture's pixels.
struct Survey
{
    bool lossless = false; // coded as VP8L, which its decoder holds whole
    bool alpha = false;    // with a transparency chunk, decoded whole beside the pixels
};

// Writes to out (when not null) the WebP of in with kept in it, and fills survey; out
// must be able to seek back. NotMade when in does not start as a WebP.
Walked rebuild(ByteReader& in, QIODevice* out, const KeptDetails& kept, Survey& survey);

} // namespace WebpRebuild

#pragma once

#include "walked.h"

class QFile;
class QIODevice;

// A BMP made anew of what draws it: its headers (with no linked colour profile, whose
// file name could tell whose the computer is, and nothing in reserved or unused fields),
// colour masks, palette, the rows of pixels and an embedded colour profile. Gaps,
// anything after the pixels and any other data are left out. A picture cut short is made
// as far as it goes.
namespace BmpRebuild {

// Writes to out the BMP of source. NotMade when source is no BMP whose layout is known
// here (pixels held as JPEG or PNG, OS/2 Huffman coding).
Walked rebuild(QFile& source, QIODevice& out);

} // namespace BmpRebuild

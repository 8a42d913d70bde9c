#pragma once

#include "keptdetails.h"
#include "walked.h"

class QFile;
class QIODevice;

// A TIFF made anew of what draws its pages: for each page of the file, the tags that lay
// out its pixels and give their colours (each with no more values than it takes) and
// its strips or tiles, JPEG-coded ones rebuilt as JPEGs are; the kept details go in the
// first page. Every other tag (with the EXIF and GPS directories it leads to), other
// sub-images, and whatever the file holds besides is left out. Pages cut short are made
// as far as they go.
namespace TiffRebuild {

// Writes to out the TIFF of source with kept in it. NotMade when source is no TIFF whose
// first page can be made so (BigTIFF, pixels in old-style JPEG).
Walked rebuild(QFile& source, QIODevice& out, const KeptDetails& kept);

} // namespace TiffRebuild

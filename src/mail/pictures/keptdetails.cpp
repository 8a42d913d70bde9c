/*
 * Places the kept EXIF tags into TIFF directories, either merged into a structure a walker already
 * writes (addTo) or alone as a fresh little-endian block (exifBlock).
 */
#include "keptdetails.h"

void KeptDetails::addTo(TiffIfd& ifd0, bool bigEndian) const
{
    for (const Tag& tag : exif) {
        TiffIfd& ifd = tag.directory == Directory::Image ? ifd0
                       : tag.directory == Directory::Photo
                           ? ifd0.sub(TiffIfd::ExifPointer)
                           : ifd0.sub(TiffIfd::ExifPointer).sub(TiffIfd::InteroperabilityPointer);
        // Tags the structure already has win; stored values are little-endian, so they are
        // reordered for a big-endian structure.
        if (!ifd.contains(tag.tag))
            ifd.set(tag.tag, tag.type, tag.count,
                    bigEndian ? TiffIfd::bigEndian(tag.type, tag.value) : tag.value);
    }
}

QByteArray KeptDetails::exifBlock() const
{
    if (exif.isEmpty())
        return {};
    TiffIfd ifd0;
    addTo(ifd0, false);
    return QByteArray("II*\0\x08\0\0\0", 8) + ifd0.encode(8, false);
}

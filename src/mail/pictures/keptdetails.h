#pragma once

#include "tiffifd.h"

#include <QByteArray>
#include <QList>

// The details of a picture that stay when the others go (PictureDetails chooses them),
// as the picture walkers write them into a copy made of nothing else.
struct KeptDetails
{
    enum class Directory
    {
        Image,
        Photo,
        Interoperability
    };
    struct Tag
    {
        Directory directory;
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray value; // little-endian
    };
    QList<Tag> exif;
    QByteArray xmp; // an XMP packet; empty when none

    // Adds the EXIF tags that ifd0, the first directory of a TIFF structure written in
    // byte order bigEndian, lacks, each in the directory it belongs to.
    void addTo(TiffIfd& ifd0, bool bigEndian) const;
    // The EXIF tags as the TIFF structure ("II*\0…") that EXIF blocks hold; empty when
    // none.
    QByteArray exifBlock() const;
};

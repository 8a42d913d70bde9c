#pragma once

#include "keptdetails.h"
#include "walked.h"

#include <QList>

class ByteReader;
class QIODevice;

// A JPEG made anew of the parts that draw it, each rebuilt from the fields a decoder reads:
// its frame, tables and scans with their coded pixels, a JFIF or Adobe block without
// anything after its fields, and the colour profile. Every other block, fill bytes and
// bytes between blocks, and anything after the picture's end are left out; the coded
// pixels are copied as they are. A picture cut short is made as far as it goes.
namespace JpegRebuild {

// What a walk found of the picture.
struct Survey
{
    struct Component
    {
        int horizontal = 1;
        int vertical = 1;
    };
    int frameMarker = 0; // 0xC0…0xCF; 0 when none was read
    int width = 0;
    int height = 0;
    QList<Component> components;
    int firstScanComponents = 0;
    qint64 codedBytes = 0; // of all scans

    bool progressive() const;
    // True when its coded pixels are fewer than any picture of the frame's size takes: the
    // frame is not what the file holds.
    bool holdsTooLittle() const;
    // What the decoder holds whole: all coefficients of a picture coded in several scans;
    // 0 when its one scan is decoded a few rows at a time.
    qint64 coefficientBytes() const;
};

// Writes to out (when not null) the JPEG of in with kept in it, and fills survey; Whole
// once its end marker is read, NotMade when in does not start as a JPEG.
Walked rebuild(ByteReader& in, QIODevice* out, const KeptDetails& kept, Survey& survey);

} // namespace JpegRebuild

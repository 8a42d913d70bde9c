#pragma once

#include "pictureformat.h"

#include <QString>

// What decoding a picture takes, told from its file before it is decoded.
namespace DecodeCost {

// What libvips' loader for a picture of width × height pixels of pixelBytes each holds
// whole while decoding it (shrunk on loading where the format allows).
struct Pixels
{
    QString loader; // libvips' name for it
    qint64 width = 0;
    qint64 height = 0;
    qint64 pixelBytes = 0;
    bool interlaced = false; // PNG: its passes need the whole picture
};

struct Estimate
{
    qint64 heldBytes = 0; // 0 when decoded a few rows at a time
    bool damaged = false; // it cannot hold the picture its header describes
};

Estimate of(const QString& path, PictureFormat::Kind format, const Pixels& pixels);

} // namespace DecodeCost

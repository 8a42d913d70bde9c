#pragma once

#include "keptdetails.h"

#include <QString>

// The details a picture keeps when it goes out without the others: the orientation, the
// date and time it was taken, the copyright notice, and what a viewer needs to draw it
// (resolution, colour space). They are read with the metadata library; what else a file
// holds is not asked of it: a copy is made of the parts that draw the picture
// (PictureContainer) and these alone. The colour profile is not metadata here and stays.
namespace PictureDetails {

// Prepares the metadata library for use from several threads; call once before any
// other function here runs on a worker thread.
void initialize();

// The details of source that are kept, read as far as they can be. With pixelsTurned the
// copy stands upright, so the orientation is not kept.
KeptDetails kept(const QString& source, bool pixelsTurned);

// Copies all metadata of source into target (a copy of it with upright pixels):
// EXIF with the orientation set upright, XMP and IPTC; the target's colour profile
// stays. False when either file's metadata cannot be read or written.
bool copyAll(const QString& source, const QString& target);

} // namespace PictureDetails

#pragma once

#include <QString>

// The details a picture keeps when it goes out without the others: the orientation, the
// date and time it was taken, the copyright notice, and what a viewer needs to draw it
// (resolution, colour space, and in TIFF the layout of its pixels). Everything else in
// EXIF (the GPS position, serial numbers, the owner's and author's names, maker notes,
// comments, the thumbnail with its own details), in XMP, in IPTC and in comments goes.
// The colour profile is not metadata here and always stays.
namespace PictureDetails {

// Prepares the metadata library for use from several threads; call once before any
// other function here runs on a worker thread.
void initialize();

// True when the picture at path holds anything but the details kept, or when its
// metadata cannot be read whole (XMP that is not well-formed counts as holding details).
bool present(const QString& path);

// Makes the metadata of target (a copy of source, or its pixels made anew) the details
// of source that are kept, and nothing else. With pixelsTurned the orientation is
// upright. Source details that cannot be read are not kept. False when target's
// metadata could not be rewritten.
bool keepOnly(const QString& source, const QString& target, bool pixelsTurned);

// Copies all metadata of source into target (a copy of it with upright pixels):
// EXIF with the orientation set upright, XMP and IPTC; the target's colour profile
// stays. False when either file's metadata cannot be read or written.
bool copyAll(const QString& source, const QString& target);

} // namespace PictureDetails

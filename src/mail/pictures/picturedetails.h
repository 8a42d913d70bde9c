#pragma once

#include <QString>

// The details of a picture that give away where it was taken and with which device:
// GPS position, camera and lens serial numbers, the owner's name and the maker notes,
// in EXIF and XMP. The date taken, the orientation and the colour profile are not
// among them.
namespace PictureDetails {

// Prepares the metadata library for use from several threads; call once before any
// other function here runs on a worker thread.
void initialize();

// True when the picture at path holds any of those details; false when it holds none
// or its metadata cannot be read.
bool present(const QString& path);

// Removes those details from the picture at path, in place. With pixelsTurned, an
// orientation left in XMP goes too, since the pixels stand upright already. False when
// the file could not be read or rewritten.
bool remove(const QString& path, bool pixelsTurned);

// Copies all metadata of source into target (a copy of it with upright pixels):
// EXIF with the orientation set upright, XMP and IPTC; the target's colour profile
// stays. False when either file's metadata cannot be read or written.
bool copyAll(const QString& source, const QString& target);

} // namespace PictureDetails

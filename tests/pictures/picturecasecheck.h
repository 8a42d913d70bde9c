#pragma once

#include "picturecases.h"

#include <QString>

// The Linux half of a PictureCase: its picture made with ImageMagick, libvips' command
// line and exiftool, and its copy read back with exiftool and Qt.
namespace PictureCaseCheck {

// The picture of pictureCase, made in folder; false (and a warning) when it could not be.
bool make(const PictureCase& pictureCase, const QString& folder);
// What is wrong with copy, the copy made of pictureCase's picture; "" when nothing.
QString problems(const PictureCase& pictureCase, const QString& copy);

} // namespace PictureCaseCheck

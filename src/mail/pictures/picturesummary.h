#pragma once

#include "picturecopier.h"

#include <QList>
#include <QString>

// What the closing message says of a run's pictures.
namespace PictureSummary {

// What was done to the pictures that could be read ("Pictures: 112 made smaller, 3 packed
// without their details, 431 MB → 38 MB", the sizes only when some were made smaller),
// then the pictures packed at their own size because they could not be read or were too
// large, and those not packed; "" when nothing was done to any.
QString text(const QList<PictureOutcome>& outcomes);
// True when a picture was left out of the archive.
bool leftOut(const QList<PictureOutcome>& outcomes);

} // namespace PictureSummary

#pragma once

#include <QString>

// The kind of picture a file holds, told from its first bytes only, so that a large file
// that is no picture (whatever its name) is never read further.
namespace PictureFormat {

enum class Kind
{
    None, // not a picture of a kind we make copies of
    Jpeg,
    Png,
    Webp,
    Tiff,
    Bmp,
    Heif
};

Kind of(const QString& path);

} // namespace PictureFormat

#pragma once

#include <memory>
#include <QString>

typedef struct _VipsImage VipsImage;

// A libvips image owned by its holder.
struct ImageDeleter
{
    void operator()(VipsImage* image) const;
};
using Image = std::unique_ptr<VipsImage, ImageDeleter>;

// Writes the pixels of a copy in its format.
namespace PictureSave {

enum class Format
{
    Jpeg, // quality 85, on white where the pixels are transparent
    Png,
    Webp
};

// The format of a copy: the source's own for JPEG, PNG and WebP; JPEG for everything
// else, PNG when it is transparent. loader is libvips' name for the source's loader.
Format formatFor(const QString& loader, bool transparent);
QString suffixOf(Format format);

// Without withDetails, the copy holds no metadata but the colour profile.
bool save(VipsImage* image, const QString& path, Format format, bool withDetails);

} // namespace PictureSave

/*
 * Writes a libvips image as JPEG, PNG or WebP, first removing every metadata field but the colour
 * profile unless details stay. save works on an Image holding either an extra reference to the
 * caller's image or a stripped copy, so the caller's own reference is left as it was.
 */
#include "picturesave.h"

#include "glibfilename.h"

#include <string>
#include <vector>
#include <vips/vips.h>

// Drops one GObject reference; the image is freed with its last one.
void ImageDeleter::operator()(VipsImage* image) const
{
    g_object_unref(image);
}

namespace PictureSave {
namespace {
constexpr int Quality = 85;

// The metadata libvips would write into the copy: all of the original's but the colour
// profile.
void* collectDetails(VipsImage*, const char* name, GValue*, void* names)
{
    const std::string field(name);
    for (const char* prefix : {"exif-", "xmp-", "iptc-", "png-comment-"})
        if (field.rfind(prefix, 0) == 0)
            static_cast<std::vector<std::string>*>(names)->push_back(field);
    return nullptr;
}

Image withoutDetails(VipsImage* image)
{
    VipsImage* copy = nullptr;
    // The copy's fields can be removed without changing the caller's image.
    if (vips_copy(image, &copy, nullptr) != 0)
        return {};
    std::vector<std::string> names;
    vips_image_map(copy, collectDetails, &names);
    for (const std::string& name : names)
        vips_image_remove(copy, name.c_str());
    return Image(copy);
}

bool saveJpeg(VipsImage* image, const QByteArray& file)
{
    // JPEG holds no alpha, so a transparent image is first flattened onto white.
    if (!vips_image_hasalpha(image))
        return vips_jpegsave(image, file.constData(), "Q", Quality, nullptr) == 0;
    VipsImage* flat = nullptr;
    double white[] = {255, 255, 255};
    VipsArrayDouble* background = vips_array_double_new(white, 3);
    const int result = vips_flatten(image, &flat, "background", background, nullptr);
    // The background array is released once flatten has run. flat is owned by an Image, so it is
    // freed however the save ends.
    vips_area_unref(VIPS_AREA(background));
    if (result != 0)
        return false;
    const Image owned(flat);
    return vips_jpegsave(flat, file.constData(), "Q", Quality, nullptr) == 0;
}
} // namespace

Format formatFor(const QString& loader, bool transparent)
{
    if (loader.startsWith(QLatin1String("jpegload")))
        return Format::Jpeg;
    if (loader.startsWith(QLatin1String("pngload")))
        return Format::Png;
    if (loader.startsWith(QLatin1String("webpload")))
        return Format::Webp;
    // Any other loader, such as TIFF or HEIF, gives PNG when transparent so the transparency
    // survives, else JPEG.
    return transparent ? Format::Png : Format::Jpeg;
}

QString suffixOf(Format format)
{
    switch (format) {
    case Format::Png:
        return QStringLiteral("png");
    case Format::Webp:
        return QStringLiteral("webp");
    default:
        return QStringLiteral("jpg");
    }
}

bool save(VipsImage* image, const QString& path, Format format, bool withDetails)
{
    // The extra reference balances the one Image drops when it ends.
    if (withDetails)
        g_object_ref(image);
    const Image plain = withDetails ? Image(image) : withoutDetails(image);
    if (!plain)
        return false;
    const QByteArray file = glibFileName(path);
    switch (format) {
    case Format::Png:
        return vips_pngsave(plain.get(), file.constData(), "compression", 6, nullptr) == 0;
    case Format::Webp:
        // WebP is written at the same quality as JPEG.
        return vips_webpsave(plain.get(), file.constData(), "Q", Quality, nullptr) == 0;
    default:
        // JPEG, and any other value, goes through saveJpeg so transparency is flattened.
        return saveJpeg(plain.get(), file);
    }
}

} // namespace PictureSave

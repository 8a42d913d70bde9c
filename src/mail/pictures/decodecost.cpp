#include "decodecost.h"

#include "bytereader.h"
#include "jpegrebuild.h"
#include "webprebuild.h"

#include <QFile>

namespace DecodeCost {

Estimate of(const QString& path, PictureFormat::Kind format, const Pixels& pixels)
{
    using PictureFormat::Kind;
    const qint64 count = pixels.width * pixels.height;
    const qint64 decoded = count * pixels.pixelBytes;
    // Measured: libheif holds the decoded planes and their RGB conversion at once, and
    // ImageMagick about 20 bytes a pixel beside the copy handed over.
    if (pixels.loader.startsWith(QLatin1String("heif")))
        return {3 * decoded};
    if (pixels.loader.startsWith(QLatin1String("magick")))
        return {count * 24 + decoded};
    if (format == Kind::Png)
        return {pixels.interlaced ? decoded : 0};
    if (format != Kind::Jpeg && format != Kind::Webp)
        return {};
    // libjpeg holds every coefficient of a picture coded in several scans (progressive
    // ones above all) whatever size it decodes at; libwebp holds a lossless picture, and
    // the transparency of a lossy one, whole.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {0, true};
    ByteReader in(file);
    if (format == Kind::Jpeg) {
        JpegRebuild::Survey survey;
        JpegRebuild::rebuild(in, nullptr, {}, survey);
        return {survey.coefficientBytes(), survey.holdsTooLittle()};
    }
    WebpRebuild::Survey survey;
    WebpRebuild::rebuild(in, nullptr, {}, survey);
    return {survey.lossless ? count * 4 : survey.alpha ? count : 0};
}

} // namespace DecodeCost

#include "picturecopier.h"

#include "heapretention.h"
#include "picturedetails.h"

#include <memory>
#include <mutex>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vips/vips.h>

namespace {
const QStringList PictureSuffixes = {"jpg",  "jpeg", "jpe",  "png",  "webp", "tif",
                                     "tiff", "bmp",  "heic", "heif", "hif"};
constexpr int JpegQuality = 85;
constexpr int LongestSideUnlimited = VIPS_MAX_COORD;

struct ImageDeleter
{
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, ImageDeleter>;

enum class Format
{
    Jpeg,
    Png,
    Webp
};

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

// The format of the copy: the source's own for JPEG, PNG and WebP; JPEG for everything
// else, PNG when it is transparent.
Format formatFor(const QString& loader, bool transparent)
{
    if (loader.startsWith(QLatin1String("jpegload")))
        return Format::Jpeg;
    if (loader.startsWith(QLatin1String("pngload")))
        return Format::Png;
    if (loader.startsWith(QLatin1String("webpload")))
        return Format::Webp;
    return transparent ? Format::Png : Format::Jpeg;
}

// The copy's file name: the source's base name with the format's extension (the
// source's own spelling when it already is one), numbered when taken in either folder.
QString copyPath(const QFileInfo& source, const QString& targetFolder, Format format)
{
    const QString suffix = source.suffix().toLower();
    const bool sameFormat =
        (format == Format::Jpeg && (suffix == "jpg" || suffix == "jpeg" || suffix == "jpe")) ||
        suffixOf(format) == suffix;
    const QString extension = sameFormat ? source.suffix() : suffixOf(format);
    const QDir target(targetFolder);
    const QDir beside = source.dir();
    const QString base = source.completeBaseName();
    QString name = base + '.' + extension;
    for (int n = 2; (name != source.fileName() && beside.exists(name)) || target.exists(name); ++n)
        name = QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(extension);
    return target.filePath(name);
}

bool save(VipsImage* image, const QString& path, Format format)
{
    const QByteArray file = QFile::encodeName(path);
    switch (format) {
    case Format::Png:
        return vips_pngsave(image, file.constData(), "compression", 6, nullptr) == 0;
    case Format::Webp:
        return vips_webpsave(image, file.constData(), "Q", JpegQuality, nullptr) == 0;
    default:
        if (vips_image_hasalpha(image)) {
            VipsImage* flat = nullptr;
            double white[] = {255, 255, 255};
            VipsArrayDouble* background = vips_array_double_new(white, 3);
            const int result = vips_flatten(image, &flat, "background", background, nullptr);
            vips_area_unref(VIPS_AREA(background));
            if (result != 0)
                return false;
            const Image owned(flat);
            return vips_jpegsave(flat, file.constData(), "Q", JpegQuality, nullptr) == 0;
        }
        return vips_jpegsave(image, file.constData(), "Q", JpegQuality, nullptr) == 0;
    }
}

// The copy carries the original's time, as the archive would have shown it.
void keepTime(const QString& source, const QString& copy)
{
    QFile file(copy);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
}

PictureOutcome unchanged(const QString& source, qint64 bytes,
                         PictureOutcome::Kind kind = PictureOutcome::Unchanged)
{
    return {kind, source, bytes, bytes};
}
} // namespace

PictureCopier::PictureCopier(int longestSide, bool keepDetails)
    : m_longestSide(longestSide), m_keepDetails(keepDetails)
{
}

void PictureCopier::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VIPS_INIT("parcelwick");
        // Each picture is read once: nothing is worth keeping between them, and the
        // cache would hold decoded pixels.
        vips_cache_set_max(0);
        // Pictures are made on several threads at once, one thread each.
        vips_concurrency_set(1);
        LimitHeapRetention();
        PictureDetails::initialize();
    });
}

bool PictureCopier::isPictureName(const QString& path)
{
    return PictureSuffixes.contains(QFileInfo(path).suffix().toLower());
}

struct PictureCopier::Header
{
    Image image; // null when the file cannot be read as a picture
    QString loader;
    bool shrink = false;  // larger than the longest side
    bool convert = false; // HEIC that becomes JPEG
};

PictureCopier::Header PictureCopier::header(const QString& source) const
{
    Header read;
    read.image.reset(vips_image_new_from_file(QFile::encodeName(source).constData(), nullptr));
    const char* loaderName = nullptr;
    if (!read.image ||
        vips_image_get_string(read.image.get(), VIPS_META_LOADER, &loaderName) != 0) {
        vips_error_clear();
        read.image.reset();
        return read;
    }
    read.loader = QString::fromLatin1(loaderName);
    VipsImage* image = read.image.get();
    const bool heif = read.loader.startsWith(QLatin1String("heif"));
    const bool animated = vips_image_get_n_pages(image) > 1 && !heif &&
                          !read.loader.startsWith(QLatin1String("tiff"));
    const int longest = std::max(image->Xsize, image->Ysize);
    read.shrink = !animated && m_longestSide > 0 && longest > m_longestSide;
    // HEIC cannot be cleaned in place, so it becomes a JPEG of the same size then.
    read.convert = heif && !m_keepDetails;
    return read;
}

qint64 PictureCopier::heldBytes(const QString& source) const
{
    const Header read = header(source);
    if (!read.image || (!read.shrink && !read.convert))
        return 0;
    const VipsImage* image = read.image.get();
    const qint64 pixels = qint64(image->Xsize) * image->Ysize;
    const qint64 decoded = pixels * image->Bands * qint64(vips_format_sizeof(image->BandFmt));
    // Measured: libheif holds the decoded planes and their RGB conversion at once, and
    // ImageMagick about 20 bytes a pixel beside the copy handed over.
    if (read.loader.startsWith(QLatin1String("heif")))
        return 3 * decoded;
    if (read.loader.startsWith(QLatin1String("magick")))
        return pixels * 24 + decoded;
    int interlaced = 0;
    if (read.loader.startsWith(QLatin1String("png")) &&
        vips_image_get_typeof(image, "interlaced") != 0 &&
        vips_image_get_int(image, "interlaced", &interlaced) == 0 && interlaced)
        return decoded;
    // The other loaders stream a few rows at a time, JPEG and WebP at the reduced size.
    return 0;
}

PictureOutcome PictureCopier::copy(const QString& source, const QString& targetFolder) const
{
    const QFileInfo sourceInfo(source);
    const qint64 bytes = sourceInfo.size();
    const QByteArray file = QFile::encodeName(source);
    const Header read = header(source);
    if (!read.image)
        return unchanged(source, bytes, PictureOutcome::Unreadable);
    const QString& loader = read.loader;
    const bool shrink = read.shrink;
    const bool convert = read.convert;

    if (!shrink && !convert) {
        if (m_keepDetails || !PictureDetails::present(source))
            return unchanged(source, bytes);
        const QString target = copyPath(sourceInfo, targetFolder,
                                        formatFor(loader, vips_image_hasalpha(read.image.get())));
        if (!QDir().mkpath(targetFolder) || !QFile::copy(source, target) ||
            !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner) ||
            !PictureDetails::remove(target, false)) {
            QFile::remove(target);
            return unchanged(source, bytes, PictureOutcome::Unreadable);
        }
        keepTime(source, target);
        return {PictureOutcome::Cleaned, target, bytes, QFileInfo(target).size()};
    }

    // Decodes at the smallest scale the format allows (shrink-on-load for JPEG and
    // WebP), turns the pixels upright and keeps the colour profile.
    const int side = shrink ? m_longestSide : LongestSideUnlimited;
    VipsImage* made = nullptr;
    // A picture cut short counts as damaged, not as one with a grey lower part.
    if (vips_thumbnail(file.constData(), &made, side, "height", side, "size", VIPS_SIZE_DOWN,
                       "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr) != 0) {
        vips_error_clear();
        return unchanged(source, bytes, PictureOutcome::Unreadable);
    }
    Image thumbnail(made);
    const Format format = formatFor(loader, vips_image_hasalpha(thumbnail.get()));
    if (thumbnail->Type == VIPS_INTERPRETATION_CMYK && format == Format::Jpeg) {
        // Kept as CMYK it would carry its CMYK profile; most viewers show RGB right.
        VipsImage* rgb = nullptr;
        if (vips_icc_transform(thumbnail.get(), &rgb, "srgb", "embedded", TRUE, nullptr) != 0 &&
            vips_colourspace(thumbnail.get(), &rgb, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
            vips_error_clear();
            return unchanged(source, bytes, PictureOutcome::Unreadable);
        }
        thumbnail.reset(rgb);
    }
    if (!QDir().mkpath(targetFolder))
        return unchanged(source, bytes, PictureOutcome::Unreadable);
    const QString target = copyPath(sourceInfo, targetFolder, format);
    if (!save(thumbnail.get(), target, format) ||
        (!m_keepDetails && !PictureDetails::remove(target, true))) {
        vips_error_clear();
        QFile::remove(target);
        return unchanged(source, bytes, PictureOutcome::Unreadable);
    }
    // libvips writes only the EXIF tags it knows; kept details must all stay.
    if (m_keepDetails)
        PictureDetails::copyAll(source, target);
    keepTime(source, target);
    return {shrink ? PictureOutcome::MadeSmaller : PictureOutcome::Cleaned, target, bytes,
            QFileInfo(target).size()};
}

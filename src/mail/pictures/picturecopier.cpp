#include "picturecopier.h"

#include "decodecost.h"
#include "glibfilename.h"
#include "heapretention.h"
#include "picturecontainer.h"
#include "picturedetails.h"
#include "pictureformat.h"
#include "picturesave.h"

#include <mutex>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vips/vips.h>

namespace {
using PictureSave::Format;

const QStringList PictureSuffixes = {"jpg",  "jpeg", "jpe",  "png",  "webp", "tif",
                                     "tiff", "bmp",  "heic", "heif", "hif"};
constexpr int LongestSideUnlimited = VIPS_MAX_COORD;
// Far past the budget of PictureBatch, which lets one such picture be made alone:
// pictures that would hold more whole are not decoded at all.
constexpr qint64 DecodeLimitBytes = qint64(1) << 30;

// The extension of a copy in format: the source's own spelling when it already is one.
QString extensionFor(const QFileInfo& source, Format format)
{
    const QString suffix = source.suffix().toLower();
    const bool sameFormat =
        (format == Format::Jpeg && (suffix == "jpg" || suffix == "jpeg" || suffix == "jpe")) ||
        PictureSave::suffixOf(format) == suffix;
    return sameFormat ? source.suffix() : PictureSave::suffixOf(format);
}

// The copy's file name: the source's base name with extension, numbered when taken in
// either folder.
QString copyPath(const QFileInfo& source, const QString& targetFolder, const QString& extension)
{
    const QDir target(targetFolder);
    const QDir beside = source.dir();
    const QString base = source.completeBaseName();
    QString name = base + '.' + extension;
    for (int n = 2; (name != source.fileName() && beside.exists(name)) || target.exists(name); ++n)
        name = QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(extension);
    return target.filePath(name);
}

// The copy carries the original's time, as the archive would have shown it.
void keepTime(const QString& source, const QString& copy)
{
    QFile file(copy);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
}

PictureOutcome unchanged(const QString& source, qint64 bytes,
                         PictureOutcome::Kind kind = PictureOutcome::Unchanged,
                         PictureOutcome::Problem problem = PictureOutcome::None)
{
    return {kind, source, bytes, bytes, problem};
}

bool sameBytes(const QString& one, const QString& other)
{
    QFile first(one);
    QFile second(other);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 Block = 256 * 1024;
    while (!first.atEnd())
        if (first.read(Block) != second.read(Block))
            return false;
    return true;
}

// What became of a copy made of the parts that draw a picture.
struct Rebuilt
{
    enum Kind
    {
        Failed,
        Copy, // written, and different from the source
        Same  // it is the source byte for byte: not written
    };
    Kind kind = Failed;
    bool cutShort = false; // the file ends, or breaks off, before the picture does

    PictureOutcome::Problem problem() const
    {
        return cutShort ? PictureOutcome::Damaged : PictureOutcome::None;
    }
};

// Writes to target a copy of source, of format, made of what draws it and of kept.
Rebuilt rebuild(const QString& source, const QString& target, PictureFormat::Kind format,
                const KeptDetails& kept)
{
    const Walked walked = PictureContainer::rebuild(source, target, format, kept);
    if (walked == Walked::NotMade ||
        !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner)) {
        QFile::remove(target);
        return {};
    }
    const bool cutShort = walked == Walked::CutShort;
    if (sameBytes(source, target)) {
        QFile::remove(target);
        return {Rebuilt::Same, cutShort};
    }
    return {Rebuilt::Copy, cutShort};
}

PictureFormat::Kind kindOf(Format format)
{
    switch (format) {
    case Format::Png:
        return PictureFormat::Kind::Png;
    case Format::Webp:
        return PictureFormat::Kind::Webp;
    default:
        return PictureFormat::Kind::Jpeg;
    }
}

// Makes the pixels libvips saved at saved, with only the kept details of source, the copy
// at target: libvips writes blocks of its own, so its file is rebuilt as every copy is.
bool keepOnlyKept(const QString& saved, const QString& source, const QString& target, Format format)
{
    const Rebuilt made = rebuild(saved, target, kindOf(format), PictureDetails::kept(source, true));
    if (made.kind == Rebuilt::Same)
        return QFile::rename(saved, target) &&
               QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(saved);
    return made.kind == Rebuilt::Copy;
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
    PictureFormat::Kind format = PictureFormat::Kind::None;
    bool shrink = false;    // larger than the longest side
    bool convert = false;   // HEIC that becomes JPEG
    bool damaged = false;   // its header describes a picture the file cannot hold
    qint64 decodeBytes = 0; // held whole while the pixels are decoded; 0 when streamed
};

PictureCopier::Header PictureCopier::header(const QString& source) const
{
    Header read;
    // Whatever its name, a file whose first bytes are no picture's is not read further.
    read.format = PictureFormat::of(source);
    if (read.format == PictureFormat::Kind::None)
        return read;
    read.image.reset(vips_image_new_from_file(glibFileName(source).constData(), nullptr));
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

    int interlaced = 0;
    const DecodeCost::Estimate cost = DecodeCost::of(
        source, read.format,
        {read.loader, image->Xsize, image->Ysize,
         image->Bands * qint64(vips_format_sizeof(image->BandFmt)),
         vips_image_get_typeof(image, "interlaced") != 0 &&
             vips_image_get_int(image, "interlaced", &interlaced) == 0 && interlaced});
    read.decodeBytes = cost.heldBytes;
    read.damaged = cost.damaged;
    return read;
}

qint64 PictureCopier::heldBytes(const QString& source) const
{
    const Header read = header(source);
    if (!read.image || read.damaged || (!read.shrink && !read.convert) ||
        read.decodeBytes > DecodeLimitBytes)
        return 0;
    return read.decodeBytes;
}

PictureOutcome PictureCopier::notDecoded(const QFileInfo& source, const QString& targetFolder,
                                         PictureOutcome::Problem problem) const
{
    const QString path = source.filePath();
    const qint64 bytes = source.size();
    const auto asItIs = problem == PictureOutcome::TooLarge ? PictureOutcome::Unchanged
                                                            : PictureOutcome::Unreadable;
    const PictureFormat::Kind format = PictureFormat::of(path);
    if (m_keepDetails || format == PictureFormat::Kind::None)
        return unchanged(path, bytes, asItIs, problem);
    const QString target = copyPath(source, targetFolder, source.suffix());
    const Rebuilt made = QDir().mkpath(targetFolder)
                             ? rebuild(path, target, format, PictureDetails::kept(path, false))
                             : Rebuilt{};
    if (made.kind == Rebuilt::Failed)
        return {PictureOutcome::LeftOut, path, bytes, 0, problem};
    if (made.kind == Rebuilt::Same)
        return unchanged(path, bytes, asItIs, problem);
    keepTime(path, target);
    return {PictureOutcome::Cleaned, target, bytes, QFileInfo(target).size(), problem};
}

PictureOutcome PictureCopier::copy(const QString& source, const QString& targetFolder) const
{
    const QFileInfo sourceInfo(source);
    const qint64 bytes = sourceInfo.size();
    const QByteArray file = glibFileName(source);
    const Header read = header(source);
    if (!read.image || read.damaged)
        return notDecoded(sourceInfo, targetFolder, PictureOutcome::Damaged);
    const QString& loader = read.loader;
    const bool tooLarge = read.decodeBytes > DecodeLimitBytes;
    if ((read.shrink || read.convert) && tooLarge)
        return notDecoded(sourceInfo, targetFolder, PictureOutcome::TooLarge);

    if (!read.shrink && !read.convert) {
        if (m_keepDetails)
            return unchanged(source, bytes);
        const QString target = copyPath(sourceInfo, targetFolder, sourceInfo.suffix());
        const Rebuilt made =
            QDir().mkpath(targetFolder)
                ? rebuild(source, target, read.format, PictureDetails::kept(source, false))
                : Rebuilt{};
        // The walk tells a picture cut short, which libvips' header alone does not.
        if (made.kind == Rebuilt::Same)
            return unchanged(source, bytes,
                             made.cutShort ? PictureOutcome::Unreadable : PictureOutcome::Unchanged,
                             made.problem());
        if (made.kind == Rebuilt::Copy) {
            keepTime(source, target);
            return {PictureOutcome::Cleaned, target, bytes, QFileInfo(target).size(),
                    made.problem()};
        }
        // Its details go with a copy of its pixels made anew.
        if (tooLarge)
            return {PictureOutcome::LeftOut, source, bytes, 0, PictureOutcome::TooLarge};
    }

    // Decodes at the smallest scale the format allows (shrink-on-load for JPEG and
    // WebP), turns the pixels upright and keeps the colour profile.
    const int side = read.shrink ? m_longestSide : LongestSideUnlimited;
    VipsImage* made = nullptr;
    // A picture cut short counts as damaged, not as one with a grey lower part.
    if (vips_thumbnail(file.constData(), &made, side, "height", side, "size", VIPS_SIZE_DOWN,
                       "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr) != 0) {
        vips_error_clear();
        return notDecoded(sourceInfo, targetFolder, PictureOutcome::Damaged);
    }
    Image thumbnail(made);
    const Format format = PictureSave::formatFor(loader, vips_image_hasalpha(thumbnail.get()));
    if (thumbnail->Type == VIPS_INTERPRETATION_CMYK && format == Format::Jpeg) {
        // Kept as CMYK it would carry its CMYK profile; most viewers show RGB right.
        VipsImage* rgb = nullptr;
        if (vips_icc_transform(thumbnail.get(), &rgb, "srgb", "embedded", TRUE, nullptr) != 0 &&
            vips_colourspace(thumbnail.get(), &rgb, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
            vips_error_clear();
            return notDecoded(sourceInfo, targetFolder, PictureOutcome::Damaged);
        }
        thumbnail.reset(rgb);
    }
    const QString target = copyPath(sourceInfo, targetFolder, extensionFor(sourceInfo, format));
    if (!QDir().mkpath(targetFolder))
        return notDecoded(sourceInfo, targetFolder, PictureOutcome::Damaged);
    const QString saved = m_keepDetails ? target : target + QStringLiteral(".part");
    if (!PictureSave::save(thumbnail.get(), saved, format, m_keepDetails)) {
        vips_error_clear();
        QFile::remove(saved);
        return notDecoded(sourceInfo, targetFolder, PictureOutcome::Damaged);
    }
    // libvips writes only the EXIF tags it knows; kept details must all stay.
    if (m_keepDetails)
        PictureDetails::copyAll(source, target);
    else if (!keepOnlyKept(saved, source, target, format))
        return {PictureOutcome::LeftOut, source, bytes, 0};
    keepTime(source, target);
    return {read.shrink ? PictureOutcome::MadeSmaller : PictureOutcome::Cleaned, target, bytes,
            QFileInfo(target).size()};
}

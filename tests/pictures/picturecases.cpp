/*
 * Lists the picture cases and copies one case's picture the way a run does, judging the outcome.
 * all builds every case from shared exiftool assignment lists. decodesWebpAndTiff changes only the
 * WebP and TIFF cases: their row name, outcome kind, size and, for the TIFF, the copy's name. copy
 * runs a PictureCopier with the case's longest side, then checks the outcome kind, the packed
 * path, that nothing was written when no copy is wanted, and the byte count against the file on
 * disk.
 */
#include "picturecases.h"

#include <QDir>
#include <QFileInfo>

namespace PictureCases {

QList<PictureCase> all(bool decodesWebpAndTiff)
{
    using O = PictureOutcome;
    // Shared tag sets; most of their values are words that leaks() searches for, so a copy that
    // keeps them fails.
    const QStringList gps{"-GPSLatitude=48.8583", "-GPSLatitudeRef=N", "-GPSLongitude=2.2944",
                          "-GPSLongitudeRef=E"};
    const QStringList owner{"-ExifIFD:SerialNumber=SN12345",
                            "-ExifIFD:LensSerialNumber=SN12345",
                            "-ExifIFD:OwnerName=Ann Example",
                            "-XMP-aux:SerialNumber=SN12345",
                            "-Make=Quorvane",
                            "-Model=Q1"};
    const QStringList place{"-XMP-photoshop:City=Paris", "-XMP-photoshop:State=Ile-de-France"};
    // A name with a space, non-ASCII letters and an upper-case extension; the copy must bear it
    // unchanged.
    const QString photo = QStringLiteral("Straße 写真.JPG");
    QList<PictureCase> cases;
    // makeTurned's picture is twice as wide as tall, so a longest side of 100 gives a 100 × 50
    // copy. Orientations 5 to 8 swap the axes and give 50 × 100.
    for (int orientation = 1; orientation <= 8; ++orientation)
        cases.append({.name = QStringLiteral("orientation %1").arg(orientation),
                      .file = "turned.jpg",
                      .picture = "turned",
                      .orientation = orientation,
                      .longestSide = 100,
                      .kind = O::MadeSmaller,
                      .copyName = "turned.jpg",
                      .size = orientation >= 5 ? QSize(50, 100) : QSize(100, 50)});
    // The crafted picture is 1200 × 900, so a longest side of 800 gives 800 × 600.
    cases.append({.name = "JPEG made smaller",
                  .file = photo,
                  .picture = "jpeg",
                  .tags = gps + owner,
                  .longestSide = 800,
                  .kind = O::MadeSmaller,
                  .copyName = photo,
                  .size = {800, 600},
                  .keepsDetails = true});
    // With longestSide left at 0, the case expects the copy at 1200 × 900 and the outcome Cleaned.
    cases.append({.name = "JPEG at its own size",
                  .file = photo,
                  .picture = "jpeg",
                  .tags = gps + owner,
                  .kind = O::Cleaned,
                  .copyName = photo,
                  .size = {1200, 900},
                  .keepsDetails = true});
    // makeCrafted replaces "%thumb" with its thumbnail's path, and exiftool's "<=" stores that
    // file as the EXIF thumbnail, which carries a GPS position of its own.
    cases.append({.name = "EXIF thumbnail with a position of its own",
                  .file = "thumb.jpg",
                  .picture = "jpeg",
                  .tags = {"-ThumbnailImage<=%thumb"},
                  .kind = O::Cleaned,
                  .copyName = "thumb.jpg",
                  .size = {1200, 900},
                  .keepsDetails = true});
    cases.append({.name = "IPTC place",
                  .file = "iim.jpg",
                  .picture = "jpeg",
                  .tags = {"-IPTC:City=Paris", "-IPTC:Sub-location=Montmartre"},
                  .longestSide = 800,
                  .kind = O::MadeSmaller,
                  .copyName = "iim.jpg",
                  .size = {800, 600},
                  .keepsDetails = true});
    cases.append({.name = "XMP not well-formed",
                  .file = "badxmp.jpg",
                  .picture = "jpeg",
                  .damage = "xmp",
                  .longestSide = 800,
                  .kind = O::MadeSmaller,
                  .copyName = "badxmp.jpg",
                  .size = {800, 600},
                  .keepsDetails = true});
    cases.append({.name = "PNG with position and author",
                  .file = "place.png",
                  .picture = "png",
                  .tags = gps + QStringList{"-PNG:Author=Ann Example"},
                  .longestSide = 800,
                  .kind = O::MadeSmaller,
                  .copyName = "place.png",
                  .size = {800, 600},
                  .keepsDetails = true});
    cases.append({.name = "HEIC becomes JPEG",
                  .file = "IMG_0001.HEIC",
                  .picture = "heic",
                  .tags = gps,
                  .longestSide = 800,
                  .kind = O::MadeSmaller,
                  .copyName = "IMG_0001.jpg",
                  .size = {800, 600}});
    // With no copyName, copy expects the packed path to be the source itself and nothing written
    // in the target folder.
    cases.append({.name = "broken HEIC is left out",
                  .file = "broken.heic",
                  .picture = "heic",
                  .tags = gps,
                  .damage = "heic",
                  .longestSide = 800,
                  .kind = O::LeftOut});
    // Size stays invalid, so problems does not check the size of this copy.
    cases.append({.name = "JPEG cut short keeps its pixels",
                  .file = "cut.jpg",
                  .picture = "jpeg",
                  .tags = gps + QStringList{"-Artist=Ann Example"},
                  .damage = "cut",
                  .longestSide = 800,
                  .kind = O::Cleaned,
                  .copyName = "cut.jpg"});
    // Plain text under a .jpg name must come out Unreadable, with no copy.
    cases.append({.name = "text named .jpg",
                  .file = "notes.jpg",
                  .picture = "text",
                  .longestSide = 800,
                  .kind = O::Unreadable});
    // Made smaller where they decode; else cleaned at their own size, in their format.
    cases.append({.name = decodesWebpAndTiff ? "WebP" : "WebP not decoded",
                  .file = "place.webp",
                  .picture = "webp",
                  .tags = gps + place,
                  .longestSide = 800,
                  .kind = decodesWebpAndTiff ? O::MadeSmaller : O::Cleaned,
                  .copyName = "place.webp",
                  .size = decodesWebpAndTiff ? QSize(800, 600) : QSize(1200, 900),
                  .keepsDetails = true});
    // Decoded, the two-page TIFF is copied as a JPEG. Undecoded, it stays a TIFF at 1200 × 900.
    cases.append(
        {.name = decodesWebpAndTiff ? "TIFF of two pages" : "TIFF of two pages not decoded",
         .file = "place.tif",
         .picture = "tiff",
         .tags = gps + place + owner,
         .longestSide = 800,
         .kind = decodesWebpAndTiff ? O::MadeSmaller : O::Cleaned,
         .copyName = decodesWebpAndTiff ? "place.jpg" : "place.tif",
         .size = decodesWebpAndTiff ? QSize(800, 600) : QSize(1200, 900),
         .keepsDetails = true});
    // Made anew of what draws them wherever else they hide details, decoded or not;
    // cut short, made as far as they go.
    const struct
    {
        const char* name;
        const char* file;
        const char* hiding;
    } hidden[] = {
        {"JPEG with a second EXIF block", "second.jpg", "jpeg-second-exif"},
        {"PNG with a second XMP chunk", "second.png", "png-second-xmp"},
        {"TIFF whose second page gives away", "pages.tif", "tiff-later-page"},
        {"BMP whose profile is linked by its path", "linked.bmp", "bmp-linked-profile"},
        {"WebP animation with an unknown chunk in a frame", "frames.webp", "webp-frame-chunk"}};
    // longestSide stays 0, and each copy must keep its file's name and be 640 × 480.
    for (const auto& picture : hidden)
        cases.append({.name = picture.name,
                      .file = picture.file,
                      .picture = "hidden",
                      .hiding = picture.hiding,
                      .kind = O::Cleaned,
                      .copyName = picture.file,
                      .size = {640, 480}});
    // A PNG cut short is Unreadable, while the WebP cut short below is Cleaned into a copy.
    // Neither has a size to check.
    cases.append({.name = "PNG cut short without details",
                  .file = "cut.png",
                  .picture = "hidden",
                  .hiding = "png-cut-short",
                  .longestSide = 800,
                  .kind = O::Unreadable});
    cases.append({.name = "WebP cut short without details",
                  .file = "cut.webp",
                  .picture = "hidden",
                  .hiding = "webp-cut-short",
                  .longestSide = 800,
                  .kind = O::Cleaned,
                  .copyName = "cut.webp"});
    return cases;
}

// Returns at the first fault, so one call reports at most one.
QString copy(const PictureCase& pictureCase, const QString& source, const QString& targetFolder)
{
    const PictureCopier copier(pictureCase.longestSide, false);
    const PictureOutcome outcome = copier.copy(source, targetFolder);
    // Both kinds are printed as their enum numbers.
    if (outcome.kind != pictureCase.kind)
        return QStringLiteral("outcome %1, not %2").arg(outcome.kind).arg(pictureCase.kind);
    // Where no copy is wanted, the outcome must point at the source itself.
    const QString packed =
        pictureCase.copyName.isEmpty() ? source : QDir(targetFolder).filePath(pictureCase.copyName);
    if (outcome.packedPath != packed)
        return QStringLiteral("packed from %1, not %2").arg(outcome.packedPath, packed);
    // A case that wants no copy must leave the target folder empty.
    if (pictureCase.copyName.isEmpty() && !QDir(targetFolder).isEmpty())
        return QStringLiteral("a copy was made");
    // A picture left out counts no bytes packed.
    if (outcome.kind != PictureOutcome::LeftOut && outcome.packedBytes != QFileInfo(packed).size())
        return QStringLiteral("%1 bytes counted, %2 written")
            .arg(outcome.packedBytes)
            .arg(QFileInfo(packed).size());
    return {};
}

} // namespace PictureCases

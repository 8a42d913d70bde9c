#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Pictures made and read by programs other than ours: ImageMagick, libvips' command
// line and exiftool.
namespace PictureFixture {

// Runs program with arguments; false (and a warning with its output) when it fails.
bool run(const QString& program, const QStringList& arguments);
bool haveTools();
// A photo-like JPEG of width × height (random noise, which compresses as badly as
// real detail), made with ImageMagick.
bool makeNoiseJpeg(const QString& path, int width, int height);
// A HEIC of 12 megapixels at 12 bits, which libheif holds whole in about 180 MB.
bool makeLargeHeic(const QString& path);
// Tags written with exiftool, e.g. {"-GPSLatitude=48.1", "-Orientation#=6"}.
bool tag(const QString& path, const QStringList& assignments);
// exiftool's tags of path, by group:name (-G1).
QJsonObject readTags(const QString& path);
QImage readImage(const QString& path);
// Everything exiftool reads in path (-a -G1 -ee -U, values as numbers), and in the EXIF
// thumbnail it holds, read on its own, as one text.
QString allTags(const QString& path);
// Puts an XMP block holding packet right after the start of the JPEG at path.
bool insertXmp(const QString& path, const QByteArray& packet);
// Keeps the first part of path: a file cut short.
bool cutShort(const QString& path, double part);
// Wipes the decoder set-up of a HEIC: the file reads, its pixels do not decode.
bool breakHeic(const QString& path);

// The details a crafted picture keeps.
inline const QString DateTaken = QStringLiteral("2026:07:14 10:30:00");
inline const QString Copyright = QStringLiteral("Quorvane Photo Ltd");
// A picture of kind ("jpeg", "png", "webp", "tiff" of two pages, "heic") of 1200 × 900
// pixels, with the assignments of tags ("%thumb" stands for an EXIF thumbnail that
// holds a GPS position of its own) and the date taken and copyright notice, then
// damaged: "" none, "cut", "xmp" (not well-formed), "heic", "trailer" (a picture
// appended).
bool makeCrafted(const QString& path, const QString& kind, QStringList tags, const QString& damage);
// A picture made by craft_picture.py: kind names where it hides revealing details (or
// how it is damaged), e.g. "jpeg-second-exif".
bool craft(const QString& path, const QString& kind);
// What of the crafted pictures' revealing details path still gives away, in its tags
// (exiftool -a -G1 -ee -U) or as plain text anywhere in the file; "" when nothing.
QString leaks(const QString& path);
// The first page of path as libvips decodes it; null when it cannot.
QImage pixelsOf(const QString& path);
// True when two colours differ by less than JPEG's noise.
bool near(QRgb pixel, QRgb wanted);
// The corners of a 200 × 100 picture stored as red, green / blue, white under
// orientation, as they must look upright: from top left clockwise.
QList<QRgb> uprightCorners(int orientation);
// A picture of 200 × 100 pixels whose corners uprightCorners() names, tagged with
// orientation.
bool makeTurned(const QString& path, int orientation);

} // namespace PictureFixture

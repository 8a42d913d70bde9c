#pragma once

#include <QImage>
#include <QJsonObject>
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
// Tags written with exiftool, e.g. {"-GPSLatitude=48.1", "-Orientation#=6"}.
bool tag(const QString& path, const QStringList& assignments);
// exiftool's tags of path, by group:name (-G1).
QJsonObject readTags(const QString& path);
QImage readImage(const QString& path);
// Everything exiftool reads in path (-a -G1 -ee, values as numbers), and in the EXIF
// thumbnail it holds, read on its own, as one text.
QString allTags(const QString& path);
// Puts an XMP block holding packet right after the start of the JPEG at path.
bool insertXmp(const QString& path, const QByteArray& packet);
// Keeps the first part of path: a file cut short.
bool cutShort(const QString& path, double part);
// Wipes the decoder set-up of a HEIC: the file reads, its pixels do not decode.
bool breakHeic(const QString& path);

} // namespace PictureFixture

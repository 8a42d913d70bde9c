/*
 * Tells a picture's kind from at most its first 32 bytes. Each kind is matched by a signature at
 * the start, or at a fixed offset for WebP and the ISO media brands; a file that cannot be opened
 * or matches nothing is None.
 */
#include "pictureformat.h"

#include <QByteArray>
#include <QFile>

namespace PictureFormat {
namespace {
// The furthest check reads bytes 8 to 11. A shorter file gives a shorter head, which fails the
// checks it cannot meet.
constexpr qint64 HeaderBytes = 32;

// The brands of the ISO media files that hold HEIF and AVIF pictures, not videos.
bool heifBrand(const QByteArray& brand)
{
    for (const char* known : {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs",
                              "mif1", "msf1", "avif", "avis"})
        if (brand == known)
            return true;
    return false;
}
} // namespace

Kind of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::None;
    const QByteArray head = file.read(HeaderBytes);
    if (head.startsWith("\xFF\xD8\xFF"))
        return Kind::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return Kind::Png;
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return Kind::Webp;
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
        head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return Kind::Tiff;
    // The 26-byte minimum keeps a tiny file that merely starts with these letters from passing as
    // a BMP.
    if (head.startsWith("BM") && head.size() >= 26)
        return Kind::Bmp;
    // Bytes 8 to 11 follow the ftyp box type. Only picture brands count, so a video in the same
    // container stays None.
    if (head.mid(4, 4) == "ftyp" && heifBrand(head.mid(8, 4)))
        return Kind::Heif;
    return Kind::None;
}

} // namespace PictureFormat

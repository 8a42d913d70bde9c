/*
 * Makes the source picture of a PictureCase and judges the copy made of it. make picks a maker by
 * the case's picture: a turned picture, a crafted "hidden" one, a text file, or otherwise a kind
 * passed to makeCrafted with the case's tags and damage. problems runs every check on the copy and
 * joins each fault it finds with "; ", so one report names them all. cornerProblems is reached
 * only for cases with an orientation.
 */
#include "picturecasecheck.h"

#include "picturefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace PictureCaseCheck {
namespace {
using namespace PictureFixture;

// The corners of a turned picture's copy, from top left clockwise, against those wanted.
QString cornerProblems(const QString& copy, int orientation)
{
    const QImage image = readImage(copy);
    if (image.isNull())
        return QStringLiteral("Qt cannot read it");
    // Samples five pixels in from each edge; a 100 × 50 copy gives (5, 5), (94, 5), (94, 44) and
    // (5, 44).
    const int right = image.width() - 6, bottom = image.height() - 6;
    const QList<QRgb> seen{image.pixel(5, 5), image.pixel(right, 5), image.pixel(right, bottom),
                           image.pixel(5, bottom)};
    const QList<QRgb> wanted = uprightCorners(orientation);
    // Stops at the first corner that is off, naming it by index from 0 and giving its colour in
    // hex.
    for (int i = 0; i < 4; ++i)
        if (!near(seen.at(i), wanted.at(i)))
            return QStringLiteral("corner %1 is %2").arg(i).arg(seen.at(i), 0, 16);
    return {};
}
} // namespace

bool make(const PictureCase& pictureCase, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString path = QDir(folder).filePath(pictureCase.file);
    if (pictureCase.picture == "turned")
        return makeTurned(path, pictureCase.orientation);
    if (pictureCase.picture == "hidden")
        return craft(path, pictureCase.hiding);
    if (pictureCase.picture == "text") {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("not a picture\n") > 0;
    }
    return makeCrafted(path, pictureCase.picture, pictureCase.tags, pictureCase.damage);
}

QString problems(const PictureCase& pictureCase, const QString& copy)
{
    // A missing copy ends the checks at once, since the others would have nothing to read.
    if (!QFileInfo(copy).isFile())
        return QStringLiteral("no copy at %1").arg(copy);
    QStringList found;
    if (QFileInfo(copy).fileName() != pictureCase.copyName)
        found << QStringLiteral("named %1").arg(QFileInfo(copy).fileName());
    const QString leaked = leaks(copy);
    if (!leaked.isEmpty())
        found << QStringLiteral("gives away %1").arg(leaked);
    const QJsonObject tags = readTags(copy);
    // exiftool gives the composite size as width and height split by a space, e.g. "800 600",
    // which is the text built below.
    const QString size = tags.value("Composite:ImageSize").toString();
    if (pictureCase.size.isValid() &&
        size !=
            QStringLiteral("%1 %2").arg(pictureCase.size.width()).arg(pictureCase.size.height()))
        found << QStringLiteral("of size %1").arg(size);
    if (pictureCase.keepsDetails &&
        (tags.value("ExifIFD:DateTimeOriginal").toString() != DateTaken ||
         tags.value("IFD0:Copyright").toString() != Copyright))
        found << QStringLiteral("without the details kept");
    // An orientation of 0 marks a case that is not turned. The copy must be tagged upright, and
    // toInt(1) counts a missing tag as 1, so a copy without the tag passes.
    if (pictureCase.orientation > 0) {
        if (tags.value("IFD0:Orientation").toInt(1) != 1)
            found << QStringLiteral("still tagged as turned");
        const QString corners = cornerProblems(copy, pictureCase.orientation);
        if (!corners.isEmpty())
            found << corners;
    }
    return found.join(QStringLiteral("; "));
}

} // namespace PictureCaseCheck

#pragma once

#include "picturecopier.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// One picture that the picture step copies the same way on every system: how the
// fixture makes it, and what its copy must be. The pictures are made on Linux (by
// PictureCaseCheck), copied on the system under test, and the copies read back on Linux.
struct PictureCase
{
    QString name = {}; // the row, and the folder that holds its picture
    QString file = {};
    QString picture = {};  // "turned", "hidden", or a kind of PictureFixture::makeCrafted
    QString hiding = {};   // of "hidden": a kind of PictureFixture::craft
    QStringList tags = {}; // exiftool's assignments
    QString damage = {};   // as PictureFixture::makeCrafted takes it
    int orientation = 0;   // of "turned"
    int longestSide = 0;
    PictureOutcome::Kind kind = PictureOutcome::Unchanged;
    QString copyName = {};     // "" when no copy is made
    QSize size = {};           // of the copy; not checked when invalid
    bool keepsDetails = false; // the copy carries the date taken and the copyright notice
};

namespace PictureCases {

// The folder the pictures and their copies go in, named in several scripts so that only
// a program that passes file names whole finds them.
inline const QString Folder = QStringLiteral("Bilder Ünïcödé 写真");

// Two large HEICs (PictureFixture::makeLargeHeic) that the memory budget lets be made
// only one at a time, in this folder beside the cases' folders.
inline const QString LargeHeics = QStringLiteral("large HEICs");
inline const QStringList LargeHeicNames = {QStringLiteral("first.heic"),
                                           QStringLiteral("second.heic")};

// Without decodesWebpAndTiff (the Windows libvips has no loader for them) a WebP or TIFF
// takes the path of a picture that cannot be decoded: packed at its own size, without
// its details.
QList<PictureCase> all(bool decodesWebpAndTiff);

// Copies source, the picture of pictureCase, into targetFolder as a run would; what is
// wrong with the outcome, "" when nothing.
QString copy(const PictureCase& pictureCase, const QString& source, const QString& targetFolder);

} // namespace PictureCases

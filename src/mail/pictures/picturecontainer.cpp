/*
 * Hands a picture to the walker for its format, reading through a ByteReader or the QFile itself
 * and writing through a QSaveFile, so target is replaced only when the walk and every read and
 * write succeed. A walker's result reaches the caller only after that check.
 */
#include "picturecontainer.h"

#include "bmprebuild.h"
#include "bytereader.h"
#include "jpegrebuild.h"
#include "pngrebuild.h"
#include "tiffrebuild.h"
#include "webprebuild.h"

#include <QFile>
#include <QSaveFile>

namespace PictureContainer {

bool rebuilds(PictureFormat::Kind kind)
{
    using PictureFormat::Kind;
    return kind == Kind::Jpeg || kind == Kind::Png || kind == Kind::Webp || kind == Kind::Tiff ||
           kind == Kind::Bmp;
}

Walked rebuild(const QString& source, const QString& target, PictureFormat::Kind kind,
               const KeptDetails& kept)
{
    using PictureFormat::Kind;
    QFile file(source);
    QSaveFile out(target);
    // The format is checked before either file is opened; QSaveFile writes to a temporary file
    // until commit.
    if (!rebuilds(kind) || !file.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return Walked::NotMade;
    ByteReader in(file);
    Walked made = Walked::NotMade;
    switch (kind) {
    case Kind::Jpeg: {
        JpegRebuild::Survey survey;
        made = JpegRebuild::rebuild(in, &out, kept, survey);
        break;
    }
    case Kind::Png:
        made = PngRebuild::rebuild(in, out, kept);
        break;
    case Kind::Webp: {
        WebpRebuild::Survey survey;
        made = WebpRebuild::rebuild(in, &out, kept, survey);
        break;
    }
    case Kind::Tiff:
        made = TiffRebuild::rebuild(file, out, kept);
        break;
    // Only Bmp reaches here, as rebuilds() admits exactly the five kinds handled above.
    default:
        made = BmpRebuild::rebuild(file, out);
        break;
    }
    // A failure noticed by the reader or the file overrides what the walker returned, and
    // cancelWriting drops the temporary file so target is left as it was.
    if (made == Walked::NotMade || in.failed() || file.error() != QFileDevice::NoError ||
        !out.commit()) {
        out.cancelWriting();
        return Walked::NotMade;
    }
    return made;
}

} // namespace PictureContainer

/*
 * Makes test pictures with ImageMagick, the vips command, exiftool and a Python crafter, and reads
 * copies back with exiftool and Qt. Every maker shells out through run, and each caller passes on
 * its false. Damage is done in memory by rewrite, which writes a file back only when its change
 * succeeds. leaks joins everything exiftool reports, the EXIF thumbnail included, with a raw byte
 * search, then matches the result against the list of revealing words.
 */
#include "picturefixture.h"

#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

namespace PictureFixture {

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merging the channels lets the warning show the tool's errors along with its output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to ten minutes. A timeout, a crash or a non-zero exit all count as failure.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAll();
        return false;
    }
    return true;
}

bool haveTools()
{
    // Only these three tools are looked for.
    for (const char* tool : {"convert", "exiftool", "vips"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    return true;
}

bool makeNoiseJpeg(const QString& path, int width, int height)
{
    return run("convert", {"-size", QStringLiteral("%1x%2").arg(width).arg(height), "xc:gray",
                           "+noise", "Random", "-type", "TrueColor", "-quality", "92", path});
}

bool makeLargeHeic(const QString& path)
{
    // vips takes the save options in brackets after the file name. 3960 × 3000 is 11,880,000
    // pixels.
    return run("vips", {"black", path + "[Q=50,bitdepth=12]", "3960", "3000", "--bands", "3"});
}

bool tag(const QString& path, const QStringList& assignments)
{
    // -overwrite_original keeps exiftool from leaving a backup copy beside the file.
    return run("exiftool",
               QStringList{"-q", "-overwrite_original"} + assignments + QStringList{path});
}

QJsonObject readTags(const QString& path)
{
    QProcess process;
    // -j prints a JSON array with one object per file, -G1 prefixes each tag with its group, and
    // -n gives values as numbers.
    process.start("exiftool", {"-j", "-G1", "-n", path});
    process.waitForFinished(120000);
    // When exiftool fails or prints nothing, the array is empty and the result is an empty object.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array().at(0).toObject();
}

QImage readImage(const QString& path)
{
    return QImage(path);
}

QString allTags(const QString& path)
{
    const auto read = [](const QStringList& arguments) {
        QProcess process;
        process.start("exiftool", arguments);
        process.waitForFinished(120000);
        return process.readAllStandardOutput();
    };
    // -a keeps duplicate tags, -ee reads embedded data and -U adds unknown tags, so details in
    // unusual places show up in the text.
    QString text = QString::fromUtf8(read({"-j", "-a", "-G1", "-ee", "-U", "-n", path}));
    const QByteArray thumbnail = read({"-b", "-ThumbnailImage", path});
    if (!thumbnail.isEmpty()) {
        // The thumbnail's own tags are read from a file of their own, written beside path.
        const QString thumbnailPath = path + ".thumbnail.jpg";
        QFile file(thumbnailPath);
        if (file.open(QIODevice::WriteOnly) && file.write(thumbnail) == thumbnail.size()) {
            file.close();
            text += QString::fromUtf8(read({"-j", "-a", "-G1", "-ee", "-U", "-n", thumbnailPath}));
        }
        // The file is removed whether or not the write succeeded.
        QFile::remove(thumbnailPath);
    }
    return text;
}

namespace {
bool rewrite(const QString& path, const std::function<bool(QByteArray&)>& change)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The whole file is read into memory; a file that cannot be opened fails before the change
    // runs.
    QByteArray bytes = file.readAll();
    file.close();
    // The file is rewritten only when change returns true, so a refused change leaves it as it
    // was.
    return change(bytes) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
} // namespace

bool insertXmp(const QString& path, const QByteArray& packet)
{
    return rewrite(path, [&](QByteArray& bytes) {
        // The 29 bytes cover the 28-character namespace identifier plus the zero byte that ends
        // it, ahead of the packet.
        const QByteArray block = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + packet;
        // The JPEG segment length counts its own two bytes but not the marker. A 1000-byte block
        // gives 1002, written high byte first.
        const qsizetype length = block.size() + 2;
        QByteArray segment("\xFF\xE1");
        segment += char(length >> 8);
        segment += char(length & 0xFF);
        // Offset 2 is right after the start-of-image marker.
        bytes.insert(2, segment + block);
        // This is checked after the insert, but rewrite writes nothing when it is false. A file
        // that is not a JPEG, or a packet too long for one segment, is therefore left untouched.
        return bytes.startsWith("\xFF\xD8") && length < 0xFFFF;
    });
}

bool cutShort(const QString& path, double part)
{
    return rewrite(path, [&](QByteArray& bytes) {
        // A part of 0.6 of a 10,000-byte file keeps the first 6000 bytes.
        bytes.truncate(qsizetype(bytes.size() * part));
        return true;
    });
}

bool breakHeic(const QString& path)
{
    return rewrite(path, [](QByteArray& bytes) {
        const qsizetype at = bytes.indexOf("hvcC");
        // Fails, leaving the file whole, when there is no "hvcC" or fewer than 64 bytes follow its
        // start.
        if (at < 0 || at + 64 > bytes.size())
            return false;
        // Zeroes bytes 26 to 63, counted from the "h". If it is found at 100, bytes 126 to 163
        // become 0.
        for (qsizetype i = at + 26; i < at + 64; ++i)
            bytes[i] = 0;
        return true;
    });
}

namespace {
// What the crafted pictures give away: place names, the owner, a serial number, a
// position. Any of them, or any GPS tag, found in a copy is a leak.
const QStringList Revealing{"GPS",         "Paris",   "Montmartre", "Ile-de-France",
                            "Ann Example", "SN12345", "48.85",      "/home/dora"};

// The names a file holds as plain text, wherever they are.
QString rawText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QString found;
    // Only this part of Revealing is searched in the raw bytes; the other words are matched only
    // in exiftool's output.
    for (const char* name : {"Paris", "Montmartre", "Ann Example", "SN12345", "/home/dora"})
        if (bytes.contains(name))
            found += QStringLiteral(" raw:") + QLatin1String(name);
    return found;
}

bool append(const QString& path, const QString& other)
{
    QFile from(other);
    QFile to(path);
    // Fails when other is empty, since nothing is then written.
    return from.open(QIODevice::ReadOnly) && to.open(QIODevice::Append) &&
           to.write(from.readAll()) > 0;
}

QByteArray malformedXmp()
{
    // A raw "&" makes it no XML; exiftool reads the position all the same.
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta "
           "xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
           "rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/' "
           "exif:GPSLatitude='48,51.5N' exif:GPSLongitude='2,17.7E' exif:UserComment='Tom & "
           "Jerry'/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

bool makePicture(const QString& path, const QString& kind, const QString& folder)
{
    // A JPEG is made directly. Every other kind is converted from a noise JPEG made in the same
    // folder.
    if (kind == "jpeg")
        return makeNoiseJpeg(path, 1200, 900);
    const QString noise = QDir(folder).filePath("noise.jpg");
    if (!makeNoiseJpeg(noise, 1200, 900))
        return false;
    if (kind == "tiff")
        return run("convert", {noise, noise, path}) && QFile::remove(noise);
    // vips picks the output format from the extension of path.
    return run("vips", {"copy", noise, path}) && QFile::remove(noise);
}
} // namespace

bool makeCrafted(const QString& path, const QString& kind, QStringList tags, const QString& damage)
{
    const QString folder = QFileInfo(path).path();
    if (!makePicture(path, kind, folder))
        return false;
    const QString thumbnail = QDir(folder).filePath("thumbnail.jpg");
    // The thumbnail carries a GPS position of its own and is made for every kind, even when no tag
    // uses it.
    if (!run("convert", {"-size", "160x120", "xc:red", thumbnail}) ||
        !tag(thumbnail, {"-GPSLatitude=48.8583", "-GPSLatitudeRef=N"}))
        return false;
    tags.replaceInStrings("%thumb", thumbnail);
    if (!tag(path, tags + QStringList{"-DateTimeOriginal=" + DateTaken, "-Copyright=" + Copyright}))
        return false;
    bool damaged = true;
    // With no damage, or an unknown one, damaged stays true. "trailer" gives the thumbnail an
    // author, then appends it whole after the picture's end.
    if (damage == "xmp")
        damaged = insertXmp(path, malformedXmp());
    else if (damage == "cut")
        damaged = cutShort(path, 0.6);
    else if (damage == "heic")
        damaged = breakHeic(path);
    else if (damage == "trailer")
        damaged = tag(thumbnail, {"-Artist=Ann Example"}) && append(path, thumbnail);
    // The thumbnail is removed after any damage has used it. A failed removal fails the whole
    // make.
    return QFile::remove(thumbnail) && damaged;
}

bool craft(const QString& path, const QString& kind)
{
    // PICTURE_CRAFTER names the script, which is given the kind and the path to write.
    return run("python3", {QStringLiteral(PICTURE_CRAFTER), kind, path});
}

QImage pixelsOf(const QString& path)
{
    // The picture is decoded by the vips command into a PNG that Qt can read; the PNG is removed
    // afterwards.
    const QString png = path + ".pixels.png";
    QImage image;
    if (run("vips", {"copy", path, png}))
        image = QImage(png).convertToFormat(QImage::Format_RGB32);
    QFile::remove(png);
    return image;
}

QString leaks(const QString& path)
{
    const QString found = allTags(path) + rawText(path);
    QStringList leaked;
    for (const QString& word : Revealing)
        if (found.contains(word))
            leaked << word;
    // The report lists the words found, followed by the whole text that was searched.
    return leaked.isEmpty() ? QString() : leaked.join(", ") + " in " + found;
}

bool near(QRgb pixel, QRgb wanted)
{
    // Each channel must differ by at most 59. Red (255, 0, 0) against (210, 30, 20) is near;
    // against (180, 0, 0) it is not.
    return std::abs(qRed(pixel) - qRed(wanted)) < 60 &&
           std::abs(qGreen(pixel) - qGreen(wanted)) < 60 &&
           std::abs(qBlue(pixel) - qBlue(wanted)) < 60;
}

QList<QRgb> uprightCorners(int orientation)
{
    const QRgb r = qRgb(255, 0, 0), g = qRgb(0, 255, 0), b = qRgb(0, 0, 255),
               w = qRgb(255, 255, 255);
    const QList<QList<QRgb>> corners{{r, g, w, b}, {g, r, b, w}, {w, b, r, g}, {b, w, g, r},
                                     {r, b, w, g}, {b, r, g, w}, {w, g, r, b}, {g, w, b, r}};
    // An orientation outside 1 to 8 gives an empty list.
    return corners.value(orientation - 1);
}

bool makeTurned(const QString& path, int orientation)
{
    // The picture is four blocks: red beside lime on top, blue beside white below.
    // "-Orientation#=" writes the number as it is.
    return run("convert", {"-size", "200x100", "(", "xc:red", "xc:lime", "+append", ")", "(",
                           "xc:blue", "xc:white", "+append", ")", "-append", path}) &&
           tag(path, {QStringLiteral("-Orientation#=%1").arg(orientation)});
}

} // namespace PictureFixture

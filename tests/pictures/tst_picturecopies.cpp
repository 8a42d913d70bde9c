/*
 * Tests PictureCopier end to end by making source pictures with external tools in a temporary
 * directory and copying them with PictureCopier(longest side, keep details).copy(source, output
 * directory). Each test then checks the PictureOutcome's kind, packed path and byte counts, the
 * copy's pixels and size, and its tags as read by the fixture. initTestCase has to run first,
 * because it skips the whole class when a tool is missing and calls PictureCopier::initialize
 * before any copy. Memory is bounded either in this process through the getrusage peak, or in a
 * separate pictures_driver process whose printed peak_mb is parsed. Each source is hashed before
 * and after the copy to show it is never changed.
 */
#include "picturecopier.h"
#include "picturefixture.h"
#include "tst_pictures.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

using namespace PictureFixture;

namespace {
// SHA-256 of the whole file, used only to compare a source before and after a copy, so a change to
// any single byte makes the comparison fail.
QByteArray digest(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// ru_maxrss is a high-water mark, in kilobytes on Linux, and never falls. A difference taken
// across a call therefore shows only how far that call pushed the peak above the earlier one, not
// everything the call used.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

void PictureCopyTest::initTestCase()
{
    // QSKIP here skips every test of the class, so no later test has to check for the tools again.
    if (!haveTools())
        QSKIP("ImageMagick, exiftool or the vips command is missing");
    PictureCopier::initialize();
}

// A 10000 × 10000 picture (100 megapixels) has to be shrunk to a longest side of 1280 while the
// peak rises by less than 300 MB.
void PictureCopyTest::hundredMegapixelsInBoundedMemory()
{
    QTemporaryDir dir;
    const QString big = dir.filePath("big.jpg");
    // libvips writes it a strip at a time, so making it costs little memory too.
    QVERIFY(run("vips", {"black", big + "[Q=80]", "10000", "10000", "--bands", "3"}));
    // Read after the vips command has run, which in any case is a process of its own, so only the
    // copy itself can lift the peak.
    const long before = peakKilobytes();
    const PictureOutcome outcome = PictureCopier(1280, false).copy(big, dir.filePath("out"));
    // Kilobytes to MB, and integer division drops the remainder: a rise of 2047 KB counts as 1 MB.
    const long risenMb = (peakKilobytes() - before) / 1024;
    QCOMPARE(outcome.kind, PictureOutcome::MadeSmaller);
    // The source is square, so fitting its longest side to 1280 gives 1280 × 1280.
    QCOMPARE(readImage(outcome.packedPath).size(), QSize(1280, 1280));
    qInfo("peak memory rose by %ld MB for a 100-megapixel picture", risenMb);
    QVERIFY2(risenMb < 300, qPrintable(QString::number(risenMb)));
}

void PictureCopyTest::largeHeicsMadeOneAtATime()
{
    // Two HEICs of 12 megapixels at 12 bits: libheif holds each whole, about 180 MB,
    // so two at once would pass the bound. Measured in a process of its own.
    QTemporaryDir dir;
    const QString first = dir.filePath("first.heic");
    const QString second = dir.filePath("second.heic");
    QVERIFY(makeLargeHeic(first));
    QVERIFY(QFile::copy(first, second));
    // A fresh process starts with a low peak, so earlier tests in this process cannot hide or
    // inflate what the two HEICs cost.
    QProcess driver;
    driver.start(QCoreApplication::applicationDirPath() + "/pictures_driver",
                 {"1280", dir.filePath("out"), first, second});
    // 600000 ms is ten minutes. A timeout returns false and fails the test instead of blocking the
    // run.
    QVERIFY(driver.waitForFinished(600000));
    const QString line = QString::fromLatin1(driver.readAllStandardOutput()).trimmed();
    QVERIFY2(driver.exitCode() == 0, qPrintable(line));
    // peak_mb= is 8 characters, and everything after it up to the end of the output is parsed. If
    // anything but a number follows it, toInt gives 0.
    const qsizetype at = line.indexOf("peak_mb=");
    QVERIFY2(at >= 0, qPrintable(line));
    const int peakMb = line.mid(at + 8).toInt();
    qInfo("peak memory %d MB for two large HEICs", peakMb);
    QVERIFY2(peakMb < 300, qPrintable(line));
}

void PictureCopyTest::orientationTurnsThePixels_data()
{
    // One row for each of the eight EXIF orientation values.
    QTest::addColumn<int>("orientation");
    QTest::newRow("1 upright") << 1;
    QTest::newRow("2 mirrored") << 2;
    QTest::newRow("3 upside down") << 3;
    QTest::newRow("4 mirrored upside down") << 4;
    QTest::newRow("5 transposed") << 5;
    QTest::newRow("6 turned right") << 6;
    QTest::newRow("7 transversed") << 7;
    QTest::newRow("8 turned left") << 8;
}

void PictureCopyTest::orientationTurnsThePixels()
{
    QFETCH(int, orientation);
    // Expected colours of the upright picture's corners, in the same order as the samples below:
    // top-left, top-right, bottom-right, bottom-left.
    const QList<QRgb> corners = uprightCorners(orientation);
    QTemporaryDir dir;
    const QString source = dir.filePath("turned.jpg");
    QVERIFY(makeTurned(source, orientation));

    // A longest side of 100 forces a real resize, so the outcome has to be MadeSmaller.
    const PictureOutcome outcome = PictureCopier(100, false).copy(source, dir.filePath("out"));
    QCOMPARE(outcome.kind, PictureOutcome::MadeSmaller);
    const QImage image = readImage(outcome.packedPath);
    // Values 5 to 8 include a quarter turn, which swaps width and height, so the upright copy is
    // 50 wide and 100 tall instead of 100 × 50.
    QCOMPARE(image.size(), orientation >= 5 ? QSize(50, 100) : QSize(100, 50));
    // Samples are taken 5 pixels in from each edge, since width - 6 is the fifth column from the
    // right, away from edge blending caused by resizing.
    const int right = image.width() - 6, bottom = image.height() - 6;
    const QList<QRgb> seen{image.pixel(5, 5), image.pixel(right, 5), image.pixel(right, bottom),
                           image.pixel(5, bottom)};
    // near allows for JPEG compression error. The message prints the sampled pixel in hexadecimal.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(near(seen.at(i), corners.at(i)),
                 qPrintable(QStringLiteral("corner %1 is %2").arg(i).arg(seen.at(i), 0, 16)));
    // Turned once: the tag must not turn it again.
    const QJsonObject tags = readTags(outcome.packedPath);
    // toInt(1) counts a missing tag as upright, so either removing the tag or resetting it to 1
    // passes.
    QVERIFY(tags.value("IFD0:Orientation").toInt(1) == 1);
}

void PictureCopyTest::detailsLeftOut_data()
{
    QTest::addColumn<int>("longestSide");
    QTest::addColumn<bool>("keepDetails");

    // A longest side of 0 means original size, which gives Cleaned instead of MadeSmaller.
    QTest::newRow("made smaller") << 800 << false;
    QTest::newRow("original size") << 0 << false;
    QTest::newRow("made smaller, details kept") << 800 << true;
}

void PictureCopyTest::detailsLeftOut()
{
    QFETCH(int, longestSide);
    QFETCH(bool, keepDetails);
    QTemporaryDir dir;
    // The upper-case name is kept as it is by the copy, as the check on the file name below shows.
    const QString source = dir.filePath("IMG_0001.JPG");
    const QString plain = dir.filePath("plain.jpg");
    QVERIFY(makeNoiseJpeg(plain, 1200, 900));
    // With libvips' own sRGB profile embedded.
    QVERIFY(run("vips", {"icc_transform", plain, source + "[Q=90]", "srgb"}));
    QVERIFY(tag(source, {"-GPSLatitude=48.8583", "-GPSLatitudeRef=N", "-GPSLongitude=2.2944",
                         "-GPSLongitudeRef=E", "-ExifIFD:SerialNumber=SN12345",
                         "-ExifIFD:LensSerialNumber=LENS987", "-ExifIFD:OwnerName=Ann Example",
                         "-XMP-aux:SerialNumber=SN12345", "-DateTimeOriginal=2026:07:14 10:30:00",
                         "-Make=Quorvane", "-Model=Q1"}));
    const QByteArray before = digest(source);
    // The tags that give away a place, a serial or an owner. They must vanish from the copy unless
    // keepDetails is set.
    const QStringList revealing{"GPS:GPSLatitude",      "GPS:GPSLongitude",
                                "ExifIFD:SerialNumber", "ExifIFD:LensSerialNumber",
                                "ExifIFD:OwnerName",    "XMP-aux:SerialNumber"};
    // Checks that the fixture really wrote each tag, so their absence after the copy proves
    // something.
    for (const QString& tag : revealing)
        QVERIFY2(readTags(source).contains(tag), qPrintable(tag));

    const PictureOutcome outcome =
        PictureCopier(longestSide, keepDetails).copy(source, dir.filePath("out"));
    QCOMPARE(digest(source), before);
    // The 1200 × 900 source is larger than 800, so any non-zero side shrinks it, while 0 only
    // cleans it.
    QCOMPARE(outcome.kind, longestSide ? PictureOutcome::MadeSmaller : PictureOutcome::Cleaned);
    QCOMPARE(QFileInfo(outcome.packedPath).fileName(), QStringLiteral("IMG_0001.JPG"));
    const QJsonObject tags = readTags(outcome.packedPath);
    // The date taken and the sRGB colour profile are kept even when the revealing details are
    // dropped.
    QCOMPARE(tags.value("ExifIFD:DateTimeOriginal").toString(), "2026:07:14 10:30:00");
    QCOMPARE(tags.value("ICC_Profile:ProfileDescription").toString(), "sRGB");
    for (const QString& tag : revealing)
        QVERIFY2(tags.contains(tag) == keepDetails,
                 qPrintable(QStringLiteral("%1 in %2").arg(tag, QJsonDocument(tags).toJson())));
    QVERIFY(!readImage(outcome.packedPath).isNull());
}

void PictureCopyTest::kindsOfPicture_data()
{
    QTest::addColumn<QString>("name");
    // Two more columns follow: the expected outcome kind as an int, and the copy's expected file
    // name.
    QTest::addColumn<QStringList>("make"); // a program and its arguments; %1 is the file
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("transparent");

    const QStringList gradient{"convert", "-size", "3000x2000", "gradient:red-blue"};
    // 3000 × 2000 fitted to a longest side of 1280 gives a height of 2000 × 1280 / 3000 = 853.3,
    // so 1280 × 853.
    QTest::newRow("landscape keeps its aspect")
        << "wide.jpg" << gradient + QStringList{"%1"} << int(PictureOutcome::MadeSmaller)
        << "wide.jpg" << QSize(1280, 853) << false;
    QTest::newRow("portrait keeps its aspect")
        << "tall.jpeg" << QStringList{"convert", "-size", "2000x3000", "gradient:", "%1"}
        << int(PictureOutcome::MadeSmaller) << "tall.jpeg" << QSize(853, 1280) << false;
    // 640 × 480 is already within 1280, so with no details to drop the source itself is packed and
    // the outcome is Unchanged.
    QTest::newRow("small picture without details is packed as it is")
        << "small.jpg" << QStringList{"convert", "-size", "640x480", "gradient:", "%1"}
        << int(PictureOutcome::Unchanged) << "small.jpg" << QSize(640, 480) << false;
    // The gradient runs from transparent at the top to opaque at the bottom. The alpha checks in
    // the test read both ends.
    QTest::newRow("PNG stays PNG with its transparency")
        << "logo.png"
        << QStringList{"convert", "-size", "2000x1000", "gradient:#ff000000-#0000ffff", "%1"}
        << int(PictureOutcome::MadeSmaller) << "logo.png" << QSize(1280, 640) << true;
    // PNG48 makes ImageMagick write 16 bits per channel RGB.
    QTest::newRow("16-bit PNG") << "deep.png"
                                << QStringList{"convert", "-size",     "2000x1000", "-depth",
                                               "16",      "gradient:", "PNG48:%1"}
                                << int(PictureOutcome::MadeSmaller) << "deep.png"
                                << QSize(1280, 640) << false;
    QTest::newRow("CMYK JPEG becomes RGB")
        << "print.jpg"
        << QStringList{"convert", "-size", "2000x1500", "xc:red", "-colorspace", "CMYK", "%1"}
        << int(PictureOutcome::MadeSmaller) << "print.jpg" << QSize(1280, 960) << false;
    // HEIC and TIFF copies become JPEG, with the extension changed and the base name kept. 1600 ×
    // 1200 fitted to 1280 gives 1280 × 960.
    QTest::newRow("HEIC becomes JPEG")
        << "IMG_0001.HEIC" << QStringList{"vips", "black", "%1", "1600", "1200", "--bands", "3"}
        << int(PictureOutcome::MadeSmaller) << "IMG_0001.jpg" << QSize(1280, 960) << false;
    QTest::newRow("TIFF becomes JPEG")
        << "scan.tif" << QStringList{"convert", "-size", "1600x1200", "gradient:", "%1"}
        << int(PictureOutcome::MadeSmaller) << "scan.jpg" << QSize(1280, 960) << false;
    // With sh -c, the argument after the script is $0, so the first 60000 bytes of a noisy JPEG go
    // to the source path. The temporary file is named by the shell's process id and removed
    // afterwards.
    QTest::newRow("damaged JPEG is packed as it is")
        << "cut.jpg"
        << QStringList{"sh", "-c",
                       "convert -size 2000x1500 xc:gray +noise Random "
                       "/tmp/$$.jpg && head -c 60000 /tmp/$$.jpg > \"$0\"; "
                       "rm -f /tmp/$$.jpg",
                       "%1"}
        << int(PictureOutcome::Unreadable) << "cut.jpg" << QSize() << false;
    QTest::newRow("text named .jpg is packed as it is")
        << "notes.jpg" << QStringList{"sh", "-c", "echo not a picture > \"$0\"", "%1"}
        << int(PictureOutcome::Unreadable) << "notes.jpg" << QSize() << false;
}

void PictureCopyTest::kindsOfPicture()
{
    QFETCH(QString, name);
    QFETCH(QStringList, make);
    QFETCH(int, kind);
    QFETCH(QString, copyName);
    QFETCH(QSize, size);
    QFETCH(bool, transparent);
    QTemporaryDir dir;
    const QString source = dir.filePath(name);
    // %1 in any argument becomes the source path before the maker program runs.
    for (QString& argument : make)
        argument.replace("%1", source);
    QVERIFY(run(make.first(), make.mid(1)));
    const QByteArray before = digest(source);

    const PictureOutcome outcome = PictureCopier(1280, false).copy(source, dir.filePath("out"));
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(digest(source), before);
    QCOMPARE(QFileInfo(outcome.packedPath).fileName(), copyName);
    // originalBytes is the source's size on disk, and packedBytes is the size of whatever file was
    // packed.
    QCOMPARE(outcome.originalBytes, QFileInfo(source).size());
    QCOMPARE(outcome.packedBytes, QFileInfo(outcome.packedPath).size());
    // Unchanged and Unreadable pack the source where it lies, and nothing of that name may appear
    // in the output directory.
    if (kind == PictureOutcome::Unchanged || kind == PictureOutcome::Unreadable) {
        QCOMPARE(outcome.packedPath, source);
        QVERIFY(!QFileInfo::exists(dir.filePath("out/" + copyName)));
        return;
    }
    // A copy that was made is written directly into the output directory, not into a subdirectory.
    QCOMPARE(QFileInfo(outcome.packedPath).dir().path(), dir.filePath("out"));
    const QImage image = readImage(outcome.packedPath);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.hasAlphaChannel(), transparent);
    if (transparent) {
        // Top rows nearly transparent and bottom rows nearly opaque, so the alpha survived the
        // resize.
        QVERIFY(qAlpha(image.pixel(2, 2)) < 30);
        QVERIFY(qAlpha(image.pixel(2, image.height() - 3)) > 225);
    }
    // A CMYK red has to come out close to RGB red after conversion.
    if (name == "print.jpg") {
        QVERIFY2(near(image.pixel(10, 10), qRgb(255, 0, 0)),
                 qPrintable(QString::number(image.pixel(10, 10), 16)));
    }
}

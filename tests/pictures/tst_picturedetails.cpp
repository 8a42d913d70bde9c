/*
 * Tests that PictureCopier drops revealing details (position, place, owner, serials) wherever a
 * picture hides them, what it does with damaged or undecodable files, and how it keeps memory in
 * check for pictures too large to decode freely. Sources come from the fixture's makeCrafted and
 * craft, and leaks(path) reports what a file still gives away. Each test first checks that the
 * source does leak, so a clean copy means something. Memory cases run pictures_driver in a process
 * of its own and read the peak_mb and toolarge fields it prints. heldBytes is checked directly as
 * the copier's estimate of what decoding a picture holds.
 */
#include "picturecopier.h"
#include "picturefixture.h"
#include "tst_pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace PictureFixture;

namespace {
// The last line a batch run in a process of its own printed, and its peak memory in MB.
QString driverRun(const QStringList& arguments, int* peakMb)
{
    // The result of waitForFinished is not checked. A missing peak_mb field or a non-zero exit
    // code sets the peak to -1, so callers that require peakMb > 0 fail in either case.
    QProcess driver;
    driver.start(QCoreApplication::applicationDirPath() + "/pictures_driver", arguments);
    driver.waitForFinished(600000);
    const QString line = QString::fromLatin1(driver.readAllStandardOutput()).trimmed();
    const qsizetype at = line.indexOf("peak_mb=");
    *peakMb = at < 0 || driver.exitCode() != 0 ? -1 : line.mid(at + 8).toInt();
    return line;
}

int pagesOf(const QString& path)
{
    QProcess vipsheader;
    // vipsheader prints the page count. If its output is not a number, toInt gives 0.
    vipsheader.start("vipsheader", {"-f", "n-pages", path});
    vipsheader.waitForFinished(60000);
    return vipsheader.readAllStandardOutput().trimmed().toInt();
}
} // namespace

void PictureDetailsTest::initTestCase()
{
    if (!haveTools())
        QSKIP("ImageMagick, exiftool or the vips command is missing");
    PictureCopier::initialize();
}

void PictureDetailsTest::craftedPicturesLoseTheirDetails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("tags"); // exiftool's assignments
    // "", "cut", "xmp" (not well-formed), "heic", "trailer" (a picture appended)
    QTest::addColumn<QString>("damage");
    // The last two columns are the expected kinds for a longest side of 800 and for one of 0,
    // compared as ints.
    QTest::addColumn<int>("smaller"); // the outcome made 800 pixels at most
    QTest::addColumn<int>("ownSize"); // the outcome at its own size

    const QStringList gps{"-GPSLatitude=48.8583", "-GPSLatitudeRef=N", "-GPSLongitude=2.2944",
                          "-GPSLongitudeRef=E"};
    const int smaller = PictureOutcome::MadeSmaller;
    const int cleaned = PictureOutcome::Cleaned;
    QTest::newRow("EXIF thumbnail with a GPS position of its own")
        << "thumb.jpg"
        << "jpeg" << QStringList{"-ThumbnailImage<=%thumb"} << "" << smaller << cleaned;
    QTest::newRow("XMP iptcExt location")
        << "iptcext.jpg"
        << "jpeg"
        << QStringList{"-XMP-iptcExt:LocationCreatedGPSLatitude=48.8583",
                       "-XMP-iptcExt:LocationCreatedGPSLongitude=2.2944",
                       "-XMP-iptcExt:LocationCreatedCity=Paris",
                       "-XMP-iptcExt:LocationShownSublocation=Montmartre"}
        << "" << smaller << cleaned;
    QTest::newRow("XMP photoshop place")
        << "photoshop.jpg"
        << "jpeg"
        << QStringList{"-XMP-photoshop:City=Paris", "-XMP-photoshop:State=Ile-de-France",
                       "-XMP-photoshop:Country=France"}
        << "" << smaller << cleaned;
    QTest::newRow("XMP iptcCore location")
        << "iptccore.jpg"
        << "jpeg" << QStringList{"-XMP-iptcCore:Location=Montmartre"} << "" << smaller << cleaned;
    QTest::newRow("IPTC place") << "iim.jpg"
                                << "jpeg"
                                << QStringList{"-IPTC:City=Paris", "-IPTC:Sub-location=Montmartre",
                                               "-IPTC:Province-State=Ile-de-France",
                                               "-IPTC:Country-PrimaryLocationName=France"}
                                << "" << smaller << cleaned;
    QTest::newRow("owner, author and serials")
        << "owner.jpg"
        << "jpeg" << QStringList{"-Artist=Ann Example",    "-XPAuthor=Ann Example",
                                 "-OwnerName=Ann Example", "-XMP-dc:Creator=Ann Example",
                                 "-SerialNumber=SN12345",  "-LensSerialNumber=SN12345",
                                 "-XPComment=Ann Example", "-Comment=Ann Example"}
        << "" << smaller << cleaned;
    // No tags are written here, because the damage "trailer" supplies the details the copy has to
    // lose.
    QTest::newRow("a second picture after the end, with its own details")
        << "trailer.jpg"
        << "jpeg" << QStringList{} << "trailer" << smaller << cleaned;
    QTest::newRow("XMP not well-formed") << "badxmp.jpg"
                                         << "jpeg" << QStringList{} << "xmp" << smaller << cleaned;
    // A cut JPEG is only cleaned, even at 800, because its pixels cannot be decoded whole to be
    // shrunk.
    QTest::newRow("JPEG cut short, its pixels as they are")
        << "cut.jpg"
        << "jpeg" << gps + QStringList{"-Artist=Ann Example"} << "cut" << cleaned << cleaned;
    // A broken HEIC gives LeftOut at both sizes, and nothing is written for it.
    QTest::newRow("broken HEIC is left out")
        << "broken.heic"
        << "heic" << gps + QStringList{"-Artist=Ann Example"} << "heic"
        << int(PictureOutcome::LeftOut) << int(PictureOutcome::LeftOut);
    QTest::newRow("PNG with position, place and author")
        << "place.png"
        << "png" << gps + QStringList{"-XMP-photoshop:City=Paris", "-PNG:Author=Ann Example"} << ""
        << smaller << cleaned;
    QTest::newRow("WebP with position and place")
        << "place.webp"
        << "webp" << gps + QStringList{"-XMP-photoshop:City=Paris"} << "" << smaller << cleaned;
    // Two pages, so the own-size copy must keep both, as the page-count check below shows.
    QTest::newRow("TIFF of two pages with position, place and owner")
        << "place.tif"
        << "tiff"
        << gps + QStringList{"-XMP-photoshop:City=Paris", "-IPTC:City=Paris", "-Artist=Ann Example"}
        << "" << smaller << cleaned;
}

void PictureDetailsTest::craftedPicturesLoseTheirDetails()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QStringList, tags);
    QFETCH(QString, damage);
    QFETCH(int, smaller);
    QFETCH(int, ownSize);
    QTemporaryDir dir;
    const QString source = dir.filePath(name);
    // makeCrafted writes the tags, adds the damage when the string is not empty, and reports
    // success.
    QVERIFY(makeCrafted(source, kind, tags, damage));
    // The fixture gives away what the copies must not.
    QVERIFY2(!leaks(source).isEmpty(), qPrintable(allTags(source)));

    // Each side gets its own output directory, out800 or out0, so the two copies never collide.
    for (const int side : {800, 0}) {
        const QString out = dir.filePath(QStringLiteral("out%1").arg(side));
        const PictureOutcome outcome = PictureCopier(side, false).copy(source, out);
        const QString context = QStringLiteral("longest side %1").arg(side);
        QVERIFY2(int(outcome.kind) == (side ? smaller : ownSize),
                 qPrintable(QStringLiteral("%1: outcome %2").arg(context).arg(outcome.kind)));
        // LeftOut packs the source path itself and writes nothing into the output directory.
        if (outcome.kind == PictureOutcome::LeftOut) {
            QCOMPARE(outcome.packedPath, source);
            QVERIFY(QDir(out).isEmpty());
            continue;
        }
        QCOMPARE(QFileInfo(outcome.packedPath).dir().path(), out);
        const QString leaked = leaks(outcome.packedPath);
        QVERIFY2(leaked.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(context, leaked)));
        // Damaged sources skip the pixel and tag checks, because their pixels cannot be compared.
        if (!damage.isEmpty())
            continue;
        // vips avg decodes every pixel, so it fails on a copy that cannot be fully read.
        QVERIFY2(run("vips", {"avg", outcome.packedPath}), qPrintable(context));
        // At its own size, the very pixels it had: no new compression, nor a new format.
        if (side == 0) {
            QCOMPARE(QFileInfo(outcome.packedPath).fileName(), name);
            QCOMPARE(pagesOf(outcome.packedPath), pagesOf(source));
        }
        // Pixels are compared exactly only for JPEG and PNG at their own size. Other formats are
        // checked only for name and pages.
        if (side == 0 && (kind == "jpeg" || kind == "png"))
            QVERIFY(readImage(outcome.packedPath) == readImage(source));
        const QJsonObject kept = readTags(outcome.packedPath);
        QVERIFY2(kept.value("ExifIFD:DateTimeOriginal").toString() == DateTaken,
                 qPrintable(context + QJsonDocument(kept).toJson()));
        QVERIFY2(kept.value("IFD0:Copyright").toString() == Copyright,
                 qPrintable(context + QJsonDocument(kept).toJson()));
    }
}

void PictureDetailsTest::hiddenDetailsLeftOut_data()
{
    // The name of a craft kind: each one hides details in a different place inside the file.
    QTest::addColumn<QString>("hiding"); // a kind of PictureFixture::craft
    QTest::addColumn<QString>("name");
    // libvips cannot read a few of them; they are made without their details all the same.
    QTest::addColumn<int>("problem");

    const int none = PictureOutcome::None;
    const int damaged = PictureOutcome::Damaged;
    // Only the JPG0 row expects Damaged. Every other row must come out with no problem reported.
    QTest::newRow("JPEG: a second EXIF block") << "jpeg-second-exif"
                                               << "a.jpg" << none;
    QTest::newRow("JPEG: a second XMP block") << "jpeg-second-xmp"
                                              << "a.jpg" << none;
    QTest::newRow("JPEG: EXIF between progressive scans") << "jpeg-between-scans"
                                                          << "a.jpg" << none;
    QTest::newRow("JPEG: EXIF after the scan") << "jpeg-exif-after-scan"
                                               << "a.jpg" << none;
    QTest::newRow("JPEG: EXIF named Exif\\0 then other bytes") << "jpeg-exif-name-then-other-bytes"
                                                               << "a.jpg" << none;
    QTest::newRow("JPEG: JFXX thumbnail with EXIF of its own") << "jpeg-jfxx-thumbnail"
                                                               << "a.jpg" << none;
    QTest::newRow("JPEG: a fill byte after the start") << "jpeg-fill-byte"
                                                       << "a.jpg" << none;
    QTest::newRow("JPEG: slack in the EXIF block") << "jpeg-exif-slack"
                                                   << "a.jpg" << none;
    QTest::newRow("JPEG: text after the JFIF fields") << "jpeg-text-after-jfif"
                                                      << "a.jpg" << none;
    QTest::newRow("JPEG: text after the Adobe fields") << "jpeg-text-after-adobe"
                                                       << "a.jpg" << none;
    QTest::newRow("JPEG: text in a DNL block") << "jpeg-dnl"
                                               << "a.jpg" << none;
    QTest::newRow("JPEG: text in a JPG0 block") << "jpeg-jpg0"
                                                << "a.jpg" << damaged;
    QTest::newRow("JPEG: text after the end") << "jpeg-trailer"
                                              << "a.jpg" << none;
    QTest::newRow("PNG: raw EXIF profile in text beside a clean eXIf") << "png-raw-profile"
                                                                       << "a.png" << none;
    QTest::newRow("PNG: a second XMP chunk") << "png-second-xmp"
                                             << "a.png" << none;
    QTest::newRow("PNG: text in the gamma chunk") << "png-gamma-slack"
                                                  << "a.png" << none;
    QTest::newRow("PNG: colour profile named by a path") << "png-profile-name"
                                                         << "a.png" << none;
    QTest::newRow("PNG: text after the end") << "png-trailer"
                                             << "a.png" << none;
    QTest::newRow("TIFF: second page with owner and position") << "tiff-later-page"
                                                               << "a.tif" << none;
    QTest::newRow("TIFF: text after the pixels") << "tiff-trailer"
                                                 << "a.tif" << none;
    QTest::newRow("BMP: colour profile linked by its path") << "bmp-linked-profile"
                                                            << "a.bmp" << none;
    QTest::newRow("BMP: text after the pixels") << "bmp-trailer"
                                                << "a.bmp" << none;
    QTest::newRow("WebP: text in the extended header's padding") << "webp-padding"
                                                                 << "a.webp" << none;
    QTest::newRow("WebP: unknown chunk in an animation frame") << "webp-frame-chunk"
                                                               << "a.webp" << none;
}

// Packed at their own size without their details, pictures are made anew of what draws
// them, wherever else they hide what they give away.
void PictureDetailsTest::hiddenDetailsLeftOut()
{
    QFETCH(QString, hiding);
    QFETCH(QString, name);
    QFETCH(int, problem);
    QTemporaryDir dir;
    const QString source = dir.filePath(name);
    QVERIFY(craft(source, hiding));
    QVERIFY2(!leaks(source).isEmpty(), "the crafted picture gives nothing away");
    // The source's pixels are read before the copy, to compare with the copy's afterwards.
    const QImage pixels = pixelsOf(source);

    // A longest side of 0 means no resize, so a successful copy is Cleaned, never MadeSmaller.
    const PictureOutcome outcome = PictureCopier(0, false).copy(source, dir.filePath("out"));
    QCOMPARE(int(outcome.kind), int(PictureOutcome::Cleaned));
    QCOMPARE(int(outcome.problem), problem);
    QCOMPARE(outcome.packedPath, dir.filePath("out/" + name));
    QCOMPARE(outcome.packedBytes, QFileInfo(outcome.packedPath).size());
    const QString leaked = leaks(outcome.packedPath);
    QVERIFY2(leaked.isEmpty(), qPrintable(leaked));
    // Damaged sources cannot be decoded, so their pixels are not compared.
    if (problem == PictureOutcome::None)
        QVERIFY(pixelsOf(outcome.packedPath) == pixels);
}

void PictureDetailsTest::damagedPicturesPackedWithoutDetails_data()
{
    QTest::addColumn<QString>("hiding");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");

    // Without any details, nothing changes but what follows the last whole chunk.
    QTest::newRow("PNG cut short") << "png-cut-short"
                                   << "shot.png" << int(PictureOutcome::Unreadable);
    QTest::newRow("WebP cut short") << "webp-cut-short"
                                    << "shot.webp" << int(PictureOutcome::Cleaned);
    QTest::newRow("JPEG cut right after a 0xFF of its scan")
        << "jpeg-cut-after-ff"
        << "cut.jpg" << int(PictureOutcome::Unreadable);
    QTest::newRow("JPEG whose frame is far larger than its pixels")
        << "jpeg-huge-frame"
        << "frame.jpg" << int(PictureOutcome::Unreadable);
}

// Pictures that cannot be decoded are packed, without details, as far as they go; none is
// counted as made smaller.
void PictureDetailsTest::damagedPicturesPackedWithoutDetails()
{
    QFETCH(QString, hiding);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString source = dir.filePath(name);
    QVERIFY(craft(source, hiding));

    // Even with a longest side of 800, none of these is made smaller.
    const PictureOutcome outcome = PictureCopier(800, false).copy(source, dir.filePath("out"));
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.problem, PictureOutcome::Damaged);
    // Only Cleaned writes a copy into out. Otherwise the source itself is packed, so the leak
    // check below then applies to the source path.
    QCOMPARE(outcome.packedPath,
             kind == PictureOutcome::Cleaned ? dir.filePath("out/" + name) : source);
    QCOMPARE(outcome.packedBytes, QFileInfo(outcome.packedPath).size());
    QVERIFY2(leaks(outcome.packedPath).isEmpty(), qPrintable(leaks(outcome.packedPath)));
}

void PictureDetailsTest::notAPictureReadOnlyAtItsStart()
{
    // A file of 4 GB without a byte on disk; reading it whole would take a while and show
    // in what this process has read.
    QTemporaryDir dir;
    const QString movie = dir.filePath("movie.jpg");
    QFile file(movie);
    // resize extends the file to 4 GiB (4 << 30 bytes) without writing data, so it takes no time
    // to make.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(4) << 30));
    file.close();
    // rchar in /proc/self/io counts the bytes this process has read through read calls. The lambda
    // gives -1 when that file or line is missing, which fails the check that follows.
    const auto bytesRead = [] {
        QFile io("/proc/self/io");
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        return qint64(-1);
    };
    const qint64 before = bytesRead();
    QVERIFY(before >= 0);
    const PictureCopier copier(800, false);
    // A file that is not a picture is estimated to hold nothing.
    QCOMPARE(copier.heldBytes(movie), 0);
    const PictureOutcome outcome = copier.copy(movie, dir.filePath("out"));
    const qint64 read = bytesRead() - before;
    QCOMPARE(outcome.kind, PictureOutcome::Unreadable);
    QCOMPARE(outcome.problem, PictureOutcome::Damaged);
    QCOMPARE(outcome.packedPath, movie);
    // Less than 1 MiB read overall, reads of /proc/self/io included, so only the start of the file
    // was looked at.
    QVERIFY2(read < (qint64(1) << 20), qPrintable(QString::number(read)));
}

void PictureDetailsTest::hugeInterlacedPngNotDecoded()
{
    // 30000 × 30000 pixels, interlaced: 2.7 GB decoded whole, 3 MB in the file. Made in a
    // process of its own, for its peak memory.
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.png");
    // The script works out the raw size of the seven Adam7 passes, each row being one filter byte
    // plus 3 bytes per pixel. It compresses that many zero bytes in 16 MiB blocks, so it never
    // holds the raw data, then writes an RGB, 8-bit, interlaced header, one IDAT and IEND.
    QVERIFY(run("python3", {"-c", R"(import struct, sys, zlib
side = 30000
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = 0
for x0, y0, dx, dy in ((0,0,8,8), (4,0,8,8), (0,4,4,8), (2,0,4,4), (0,2,2,4), (1,0,2,2), (0,1,1,2)):
    width, height = (side - x0 + dx - 1) // dx, (side - y0 + dy - 1) // dy
    raw += height * (1 + 3 * width)
packer, data, block = zlib.compressobj(9), [], bytes(1 << 24)
while raw > 0:
    data.append(packer.compress(block[:min(raw, len(block))]))
    raw -= len(block)
data.append(packer.flush())
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 1)))
    out.write(chunk(b"IDAT", b"".join(data)) + chunk(b"IEND", b""))
)",
                            huge}));
    // Details are added, so the packed copy has something to lose.
    QVERIFY(tag(huge, {"-GPSLatitude=48.8583", "-GPSLatitudeRef=N", "-PNG:Author=Ann Example"}));
    QVERIFY(!leaks(huge).isEmpty());

    QProcess driver;
    driver.start(QCoreApplication::applicationDirPath() + "/pictures_driver",
                 {"1280", dir.filePath("out"), huge});
    QVERIFY(driver.waitForFinished(600000));
    const QString line = QString::fromLatin1(driver.readAllStandardOutput()).trimmed();
    QVERIFY2(driver.exitCode() == 0, qPrintable(line));
    // The driver reports toolarge=1 for a picture it would not decode.
    QVERIFY2(line.contains(" toolarge=1 "), qPrintable(line));
    const int peakMb = line.mid(line.indexOf("peak_mb=") + 8).toInt();
    qInfo("peak memory %d MB for a picture of 30000 × 30000 pixels", peakMb);
    QVERIFY2(peakMb < 300, qPrintable(line));
    // Packed at its own size, without its details.
    const QString copy = dir.filePath("out/huge/huge.png");
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY2(leaks(copy).isEmpty(), qPrintable(leaks(copy)));
    // More than a million bytes, so the compressed pixel data was kept and not dropped.
    QCOMPARE(QFileInfo(copy).size() > 1000000, true);
}

void PictureDetailsTest::progressiveJpegHeldWhole()
{
    // 9000 × 7000 pixels: libjpeg holds all coefficients of a progressive JPEG, 190 MB,
    // whatever size it decodes at; one coded in a single scan is read a few rows at a time.
    QTemporaryDir dir;
    const QString first = dir.filePath("first.jpg");
    const QString second = dir.filePath("second.jpg");
    const QString baseline = dir.filePath("baseline.jpg");
    // The same 9000 × 7000 (63 megapixels) picture is written twice, progressive with interlace
    // and baseline without.
    QVERIFY(run("vips", {"black", first + "[Q=80,interlace]", "9000", "7000", "--bands", "3"}));
    QVERIFY(run("vips", {"black", baseline + "[Q=80]", "9000", "7000", "--bands", "3"}));
    QVERIFY(QFile::copy(first, second));
    const PictureCopier copier(1280, false);
    // A baseline JPEG is estimated to hold nothing. The progressive one has to fall between 150
    // MiB and 250 MiB.
    QCOMPARE(copier.heldBytes(baseline), 0);
    const qint64 held = copier.heldBytes(first);
    QVERIFY2(held > (150 << 20) && held < (250 << 20), qPrintable(QString::number(held)));

    // Two at once would pass the budget: made one after the other.
    int peakMb = 0;
    const QString line = driverRun({"1280", dir.filePath("out"), first, second}, &peakMb);
    qInfo("peak memory %d MB for two progressive JPEGs of 63 megapixels", peakMb);
    // The bound is 330 MB here, against 300 in the other memory tests. peakMb > 0 also fails when
    // the driver printed no peak.
    QVERIFY2(peakMb > 0 && peakMb < 330, qPrintable(line));
}

void PictureDetailsTest::progressiveJpegTooLargeNotDecoded()
{
    // 24000 × 24000 pixels in several scans: 1.15 GB of coefficients. Not decoded at all,
    // it is packed at its own size and named.
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.jpg");
    QVERIFY(craft(huge, "jpeg-progressive-huge-frame"));
    // Despite being progressive, its estimate is 0, because it will not be decoded at all.
    QCOMPARE(PictureCopier(1280, false).heldBytes(huge), 0);
    int peakMb = 0;
    const QString line = driverRun({"1280", dir.filePath("out"), huge}, &peakMb);
    qInfo("peak memory %d MB for a progressive JPEG of 24000 × 24000 pixels", peakMb);
    QVERIFY2(line.contains(" toolarge=1 "), qPrintable(line));
    // Not decoding it keeps the peak under 150 MB.
    QVERIFY2(peakMb > 0 && peakMb < 150, qPrintable(line));
}

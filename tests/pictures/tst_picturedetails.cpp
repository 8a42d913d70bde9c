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
int pagesOf(const QString& path)
{
    QProcess vipsheader;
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
    QTest::newRow("a second picture after the end, with its own details")
        << "trailer.jpg"
        << "jpeg" << QStringList{} << "trailer" << smaller << cleaned;
    QTest::newRow("XMP not well-formed") << "badxmp.jpg"
                                         << "jpeg" << QStringList{} << "xmp" << smaller << cleaned;
    QTest::newRow("JPEG cut short, its pixels as they are")
        << "cut.jpg"
        << "jpeg" << gps + QStringList{"-Artist=Ann Example"} << "cut" << cleaned << cleaned;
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
    QVERIFY(makeCrafted(source, kind, tags, damage));
    // The fixture gives away what the copies must not.
    QVERIFY2(!leaks(source).isEmpty(), qPrintable(allTags(source)));

    for (const int side : {800, 0}) {
        const QString out = dir.filePath(QStringLiteral("out%1").arg(side));
        const PictureOutcome outcome = PictureCopier(side, false).copy(source, out);
        const QString context = QStringLiteral("longest side %1").arg(side);
        QVERIFY2(int(outcome.kind) == (side ? smaller : ownSize),
                 qPrintable(QStringLiteral("%1: outcome %2").arg(context).arg(outcome.kind)));
        if (outcome.kind == PictureOutcome::LeftOut) {
            QCOMPARE(outcome.packedPath, source);
            QVERIFY(QDir(out).isEmpty());
            continue;
        }
        QCOMPARE(QFileInfo(outcome.packedPath).dir().path(), out);
        const QString leaked = leaks(outcome.packedPath);
        QVERIFY2(leaked.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(context, leaked)));
        if (!damage.isEmpty())
            continue;
        QVERIFY2(run("vips", {"avg", outcome.packedPath}), qPrintable(context));
        // At its own size, the very pixels it had: no new compression, nor a new format.
        if (side == 0) {
            QCOMPARE(QFileInfo(outcome.packedPath).fileName(), name);
            QCOMPARE(pagesOf(outcome.packedPath), pagesOf(source));
        }
        if (side == 0 && (kind == "jpeg" || kind == "png"))
            QVERIFY(readImage(outcome.packedPath) == readImage(source));
        const QJsonObject kept = readTags(outcome.packedPath);
        QVERIFY2(kept.value("ExifIFD:DateTimeOriginal").toString() == DateTaken,
                 qPrintable(context + QJsonDocument(kept).toJson()));
        QVERIFY2(kept.value("IFD0:Copyright").toString() == Copyright,
                 qPrintable(context + QJsonDocument(kept).toJson()));
    }
}

void PictureDetailsTest::notAPictureReadOnlyAtItsStart()
{
    // A file of 4 GB without a byte on disk; reading it whole would take a while and show
    // in what this process has read.
    QTemporaryDir dir;
    const QString movie = dir.filePath("movie.jpg");
    QFile file(movie);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(4) << 30));
    file.close();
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
    QCOMPARE(copier.heldBytes(movie), 0);
    const PictureOutcome outcome = copier.copy(movie, dir.filePath("out"));
    const qint64 read = bytesRead() - before;
    QCOMPARE(outcome.kind, PictureOutcome::Unreadable);
    QCOMPARE(outcome.problem, PictureOutcome::Damaged);
    QCOMPARE(outcome.packedPath, movie);
    QVERIFY2(read < (qint64(1) << 20), qPrintable(QString::number(read)));
}

void PictureDetailsTest::hugeInterlacedPngNotDecoded()
{
    // 30000 × 30000 pixels, interlaced: 2.7 GB decoded whole, 3 MB in the file. Made in a
    // process of its own, for its peak memory.
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.png");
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
    QVERIFY(tag(huge, {"-GPSLatitude=48.8583", "-GPSLatitudeRef=N", "-PNG:Author=Ann Example"}));
    QVERIFY(!leaks(huge).isEmpty());

    QProcess driver;
    driver.start(QCoreApplication::applicationDirPath() + "/pictures_driver",
                 {"1280", dir.filePath("out"), huge});
    QVERIFY(driver.waitForFinished(600000));
    const QString line = QString::fromLatin1(driver.readAllStandardOutput()).trimmed();
    QVERIFY2(driver.exitCode() == 0, qPrintable(line));
    QVERIFY2(line.contains(" toolarge=1 "), qPrintable(line));
    const int peakMb = line.mid(line.indexOf("peak_mb=") + 8).toInt();
    qInfo("peak memory %d MB for a picture of 30000 × 30000 pixels", peakMb);
    QVERIFY2(peakMb < 300, qPrintable(line));
    // Packed at its own size, without its details.
    const QString copy = dir.filePath("out/huge/huge.png");
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY2(leaks(copy).isEmpty(), qPrintable(leaks(copy)));
    QCOMPARE(QFileInfo(copy).size() > 1000000, true);
}

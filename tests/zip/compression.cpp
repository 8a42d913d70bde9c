// Which entries the archiver stores and which it deflates, for files whose kind of data
// changes inside them, at piece boundaries and within one piece: each read back whole by
// Python's zipfile and `unzip -t`, with its method checked.
#include "zipfixture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace zipfixture;

namespace {

// ZIP method numbers, compared with the "method" field that inspectArchive reports for the entry:
// 0 for stored, 8 for deflated.
constexpr int Stored = 0;
constexpr int Deflated = 8;
// 8 << 20 is 8 MiB; rows put their change of data before, at or after this boundary.
constexpr int PieceSize = 8 << 20; // the archiver's piece

// A photo-like picture as a real JPEG file: a gradient and shapes under grain, not noise alone.
QByteArray photoJpeg(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 160 / width, y * 200 / height, 120);
    }
    QPainter painter(&picture);
    painter.setBrush(QColor(240, 220, 160));
    painter.drawEllipse(width * 2 / 3, height / 8, width / 8, width / 8);
    painter.setBrush(QColor(40, 90, 50));
    painter.drawRect(0, height * 2 / 3, width, height / 3);
    painter.end();
    // A fixed seed, so every run produces the same grain and the same JPEG bytes.
    QRandomGenerator random(17);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto grain = [&random] { return int(random.bounded(64)); };
            line[x] =
                qRgb(qRed(line[x]) + grain(), qGreen(line[x]) + grain(), qBlue(line[x]) + grain());
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Saved as JPEG at quality 90, so the data is already compressed, and the "a photo" row
    // expects it stored.
    picture.save(&buffer, "JPEG", 90);
    return jpeg;
}

// Random data with a run of zeros every 4 KB: deflate shrinks it by about run/4096.
QByteArray noiseWithRuns(int size, int run)
{
    // Seed 3 noise in which each 4096-byte block starts with run zero bytes; the loop stops once a
    // run no longer fits. Run 24 gives 24/4096 ≈ 0.6 %, and run 128 gives about 3.1 %.
    QByteArray data = randomBytes(size, 3);
    for (int at = 0; at + run <= size; at += 4096)
        data.replace(at, run, QByteArray(run, '\0'));
    return data;
}

} // namespace

class ZipCompressionTest : public QObject
{
    Q_OBJECT

private slots:
    void methodFollowsTheData_data();
    void methodFollowsTheData();
};

void ZipCompressionTest::methodFollowsTheData_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("method");

    // 16 MiB of text and 24 MiB of noise, sliced with left() in each row below.
    const QByteArray text = compressibleText(16 << 20);
    const QByteArray noise = randomBytes(24 << 20, 9);
    // Noise fills the first piece and 2,000,000 bytes of the second, then 12 MiB of text follow;
    // the text later in the file still makes the entry deflated.
    QTest::newRow("random first piece, then text")
        << noise.left(PieceSize + 2000000) + text.left(12 << 20) << Deflated;
    QTest::newRow("text, then random pieces") << text.left(3 << 20) + noise << Deflated;
    // 5 MiB of noise and 2 MiB of text, 7 MiB in all, so the change falls inside the first 8 MiB
    // piece.
    QTest::newRow("random megabytes, then text, in one piece")
        << noise.left(5 << 20) + text.left(2 << 20) << Deflated;
    // Three full pieces of noise plus 5 bytes in a fourth: no piece compresses, so the entry is
    // stored.
    QTest::newRow("random pieces only") << noise.left(3 * PieceSize + 5) << Stored;
    const QByteArray photo = photoJpeg(1600, 1200);
    QTest::newRow("a photo") << photo << Stored;
    QTest::newRow("a photo followed by text") << photo + text.left(1 << 20) << Deflated;
    // Exactly 8 MiB ends on the boundary; the next-but-one row adds a single byte to cross it.
    QTest::newRow("text of exactly one piece") << text.left(PieceSize) << Deflated;
    QTest::newRow("noise of exactly one piece") << noise.left(PieceSize) << Stored;
    QTest::newRow("text of one piece and one byte") << text.left(PieceSize + 1) << Deflated;
    // Neither the empty file nor three bytes is expected to be deflated.
    QTest::newRow("empty file") << QByteArray() << Stored;
    QTest::newRow("a few bytes") << QByteArray("hi\n") << Stored;
    QTest::newRow("shrinks by 0.5 %, under the store threshold")
        << noiseWithRuns(2 << 20, 24) << Stored;
    QTest::newRow("shrinks by 3 %") << noiseWithRuns(2 << 20, 128) << Deflated;
}

// Archives the content as data.bin, then requires one entry with the expected name, method, size
// and SHA-256, a clean `unzip -t`, and, for deflated rows, an archive smaller than the content.
void ZipCompressionTest::methodFollowsTheData()
{
    QFETCH(QByteArray, content);
    QFETCH(int, method);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("data.bin"));
    const QString archive = folder.filePath(QStringLiteral("out.zip"));
    writeFile(source, content);

    const Run run = runZip({archive, source});
    QCOMPARE(run.exitCode, 0);
    QString problem;
    const QJsonArray entries = inspectArchive(archive, &problem);
    QVERIFY2(entries.size() == 1, qPrintable(problem));
    const QJsonObject entry = entries.first().toObject();
    QCOMPARE(entry.value(QLatin1String("name")).toString(), QStringLiteral("data.bin"));
    QCOMPARE(entry.value(QLatin1String("method")).toInt(), method);
    QCOMPARE(entry.value(QLatin1String("size")).toInteger(), content.size());
    QCOMPARE(entry.value(QLatin1String("sha256")).toString(), sha256(content));
    QString output;
    QVERIFY2(unzipTestPasses(archive, &output), qPrintable(output));
    if (method == Deflated)
        QVERIFY(QFileInfo(archive).size() < content.size());
}

QTEST_GUILESS_MAIN(ZipCompressionTest)
#include "compression.moc"

/*
 * Tests three parts of the zip tool directly, without running it as a process. PieceCompressor
 * must deflate pieces separately so that their concatenation is one raw deflate stream, which
 * inflateRaw checks with zlib. EntryNames must number clashing entry names. storedComponent must
 * turn a path component into the UTF-8 form that is stored.
 */
#include "entrynames.h"
#include "piececompressor.h"
#include "zipfixture.h"
#include "ziptest.h"

#include <QRandomGenerator>
#include <QtTest>
#include <zlib.h>

using namespace ziptool;

namespace {

// Inflates a raw deflate stream in one call; negative window bits mean no zlib header or trailer.
// problem gets a message when the stream does not reach its end or leaves input unread, and is
// left untouched otherwise.
QByteArray inflateRaw(const QByteArray& stream, qsizetype expectedSize, QString* problem)
{
    // The buffer is one byte beyond expectedSize, so output longer than expected still fits and
    // then differs in size from the data it is compared with.
    QByteArray out(expectedSize + 1, '\0');
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    if (result != Z_STREAM_END)
        *problem = QStringLiteral("inflate: %1 %2").arg(result).arg(z.msg ? z.msg : "");
    else if (z.avail_in != 0)
        *problem = QStringLiteral("%1 bytes after the end of the stream").arg(z.avail_in);
    // total_out counts the bytes produced, so the spare byte is dropped when the stream was
    // exactly as long as expected.
    out.truncate(qsizetype(z.total_out));
    inflateEnd(&z);
    return out;
}

} // namespace

void ZipTest::piecesJoinIntoOneStream()
{
    // Text, noise and zeros in pieces of every size at every level (0 frames them as stored
    // blocks) end in every possible bit position; joined, they must inflate to the original,
    // with zlib.
    QByteArray data = zipfixture::compressibleText(3 << 20);
    // Replacing with equal lengths keeps the size at 3 << 20 (3,145,728) while adding a random
    // stretch and a stretch of zeros.
    data.replace(400000, 300000, zipfixture::randomBytes(300000, 5));
    data.replace(1500000, 200000, QByteArray(200000, '\0'));
    PieceCompressor compressor;
    QRandomGenerator random(11);
    QByteArray joined;
    QSet<int> endings;
    for (qsizetype at = 0; at < data.size();) {
        // Piece sizes range from 0 to 89,999, so empty pieces occur too; the last piece is cut to
        // whatever remains.
        const qsizetype size = std::min<qsizetype>(data.size() - at, random.bounded(0, 90000));
        const bool last = at + size == data.size();
        const int level = random.bounded(10); // 0: framed as stored blocks
        // The buffer is sized by outputBound and then cut to the length deflatePiece reports.
        QByteArray piece(qsizetype(PieceCompressor::outputBound(size_t(size))), '\0');
        const auto input = reinterpret_cast<const uint8_t*>(data.constData() + at);
        piece.truncate(qsizetype(compressor.deflatePiece(
            input, size_t(size), last, level, reinterpret_cast<uint8_t*>(piece.data()))));
        // Only pieces that are not last end in an empty block; a zero byte five from the end
        // counts as the five-byte form, otherwise it is the four-byte form.
        if (!last)
            endings.insert(piece.right(5).startsWith('\0') ? 5 : 4);
        joined += piece;
        at += size;
    }
    QCOMPARE(endings.size(), 2); // both ways of appending the empty block were taken
    QString problem;
    const QByteArray back = inflateRaw(joined, data.size(), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(back == data);
}

void ZipTest::clashingNamesAreNumbered_data()
{
    QTest::addColumn<QStringList>("claims"); // "parent|component|f" for a folder
    QTest::addColumn<QStringList>("names");

    // Within a row all claims share one EntryNames, so the second and third clash with the first
    // and get (2) and (3) before the extension.
    QTest::newRow("extension kept last") << QStringList{"|a.txt|", "|a.txt|", "|a.txt|"}
                                         << QStringList{"a.txt", "a (2).txt", "a (3).txt"};
    QTest::newRow("only the last extension")
        << QStringList{"|x.tar.gz|", "|x.tar.gz|"} << QStringList{"x.tar.gz", "x.tar (2).gz"};
    QTest::newRow("leading dot is no extension")
        << QStringList{"|.profile|", "|.profile|"} << QStringList{".profile", ".profile (2)"};
    // Clashes ignore letter case, yet each entry keeps the case it was claimed with.
    QTest::newRow("letter case") << QStringList{"|Notes.TXT|", "|notes.txt|"}
                                 << QStringList{"Notes.TXT", "notes (2).txt"};
    // A folder gets a trailing slash and still clashes with a file of the same name; docs.v2 is a
    // different name and is kept as it is.
    QTest::newRow("folders and files share names") << QStringList{"|docs|f", "|docs|", "|docs.v2|f"}
                                                   << QStringList{"docs/", "docs (2)", "docs.v2/"};
    // A name already claimed in numbered form is skipped, so the second a.txt becomes (3).
    QTest::newRow("a number already taken") << QStringList{"|a (2).txt|", "|a.txt|", "|a.txt|"}
                                            << QStringList{"a (2).txt", "a.txt", "a (3).txt"};
    QTest::newRow("inside folders")
        << QStringList{"d/|a|", "e/|a|", "d/|a|"} << QStringList{"d/a", "e/a", "d/a (2)"};
}

void ZipTest::clashingNamesAreNumbered()
{
    QFETCH(QStringList, claims);
    QFETCH(QStringList, names);
    EntryNames entryNames;
    QStringList got;
    for (const QString& claim : claims) {
        // A claim such as "|a.txt|" splits into an empty parent, the component and an empty flag;
        // "f" in the third part marks a folder.
        const QStringList parts = claim.split('|');
        got << QString::fromStdString(entryNames.claim(
            parts[0].toStdString(), parts[1].toStdString(), parts[2] == QLatin1String("f")));
    }
    QCOMPARE(got, names);
}

void ZipTest::componentsBecomeSafeUtf8_data()
{
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("plain") << QByteArray("a b.txt") << QByteArray("a b.txt");
    QTest::newRow("UTF-8 kept") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                              "e \xe2\x9c\x93")
                                << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                              "e \xe2\x9c\x93");
    QTest::newRow("Latin-1 converted")
        << QByteArray("caf\xe9.txt") << QByteArray("caf\xc3\xa9.txt");
    // Bytes that are not valid UTF-8 are each re-encoded as two bytes, so the two input bytes
    // become four.
    QTest::newRow("overlong form converted")
        << QByteArray("\xc0\xaf") << QByteArray("\xc3\x80\xc2\xaf");
    QTest::newRow("surrogate converted")
        << QByteArray("\xed\xa0\x80") << QByteArray("\xc3\xad\xc2\xa0\xc2\x80");
    QTest::newRow("truncated sequence")
        << QByteArray("x\xe2\x9c") << QByteArray("x\xc3\xa2\xc2\x9c");
    // Backslashes become underscores, so the component stays a single name.
    QTest::newRow("backslash is no separator")
        << QByteArray("..\\..\\evil") << QByteArray(".._.._evil");
}

void ZipTest::componentsBecomeSafeUtf8()
{
    QFETCH(QByteArray, component);
    QFETCH(QByteArray, stored);
    QCOMPARE(QByteArray::fromStdString(storedComponent(component.toStdString())), stored);
}

/*
 * Table-driven checks of the small path and text rules. They cover separator clean-up, which raw
 * name bytes are unsafe and how those bytes are shown, and case-insensitive wildcard matching.
 * They also cover reversible scrambling of text with a key and the attribute number reported for
 * each kind of entry. Each _data slot holds the cases, and its partner slot calls the routine once
 * per row. Only the attribute tests build a real FileTree.
 */
#include "failure.h"
#include "fileattributes.h"
#include "fileroutines.h"
#include "filetree.h"
#include "folderfiles.h"
#include "leftoutnames.h"
#include "scramble.h"
#include "tst_files.h"

#include <QTest>

namespace {
// Every expected code in the scramble rows is computed from this key, so changing the key means
// recomputing them all.
const QString Key = QStringLiteral("fernmoss");

// Builds a string with one character per value, so expected scrambled text can be written as plain
// numbers.
QString codes(std::initializer_list<int> values)
{
    QString text;
    for (const int value : values)
        text += QChar(value);
    return text;
}
} // namespace

// The rows read "\" as this platform's separator "/". Here a leading run of
// separators only means the root, so it becomes one (Windows keeps two for shares).
void PathRulesTest::normalizeBackslashes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("doubled inside") << "C:/dir//f.txt"
                                    << "C:/dir/f.txt";
    // Inside a path, each pair of separators becomes one in a single pass. So three separators
    // give two, and four also give two.
    QTest::newRow("three become two") << "a///b"
                                      << "a//b";
    QTest::newRow("four become two") << "a////b"
                                     << "a//b";
    QTest::newRow("clean path unchanged") << "docs/a.txt"
                                          << "docs/a.txt";
    QTest::newRow("absolute path unchanged") << "/dir/f"
                                             << "/dir/f";
    QTest::newRow("folder of a dialog result at the root") << "//a.txt"
                                                           << "/a.txt";
    QTest::newRow("share-style leading run") << "////srv//x"
                                             << "/srv/x";
    QTest::newRow("separators only") << "///"
                                     << "/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("trailing pair") << "/home/u//"
                                   << "/home/u/";
}

void PathRulesTest::normalizeBackslashes()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(Main::NormalizeBackslashes(path), expected);
}

void PathRulesTest::hasUnsafeChars_data()
{
    // Names are raw bytes as read from the file system, so the tests can feed in invalid UTF-8.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("unsafe");
    QTest::newRow("plain name") << QByteArray("Reports 2021") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("tab") << QByteArray("a\tb") << true;
    QTest::newRow("line feed") << QByteArray("line\nfeed") << true;
    QTest::newRow("delete") << QByteArray("x\x7f") << true;
    QTest::newRow("C1 control U+0085") << QByteArray("x\xc2\x85") << true;
    QTest::newRow("question mark is a name character here") << QByteArray("What?") << false;
    QTest::newRow("curly apostrophe") << QByteArray("Lisa\xe2\x80\x99s notes") << false;
    QTest::newRow("en dash") << QByteArray("2020\xe2\x80\x93"
                                           "2021")
                             << false;
    QTest::newRow("outside any Western code page")
        << QByteArray("\xe6\x97\xa5\xe6\x9c\xac") << false;
    // Bytes that do not decode as UTF-8 are unsafe, including a lone Latin-1 byte. A U+FFFD that
    // really is in the name is accepted, so decoding errors are told apart from that character.
    QTest::newRow("bytes that are not text") << QByteArray("\xff\xfe") << true;
    QTest::newRow("Latin-1 byte") << QByteArray("Caf\xe9") << true;
    QTest::newRow("real replacement character comes back") << QByteArray("a\xef\xbf\xbd") << false;
}

void PathRulesTest::hasUnsafeChars()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, unsafe);
    QCOMPARE(HasUnsafeChars(name), unsafe);
}

void PathRulesTest::readableName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("readable");
    QTest::newRow("plain") << QByteArray("Reports 2021.txt") << "Reports 2021.txt";
    QTest::newRow("non-ASCII text")
        << QByteArray("\xe6\x97\xa5 caf\xc3\xa9") << QString::fromUtf8("\xe6\x97\xa5 caf\xc3\xa9");
    // A byte that does not decode is shown as a backslash, x and two upper-case hex digits.
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.txt") << "caf\\xE9.txt";
    // Line feed, tab and carriage return get their letter escapes. Other controls use the hex
    // form.
    QTest::newRow("line feed, tab, CR") << QByteArray("a\nb\tc\r") << "a\\nb\\tc\\r";
    QTest::newRow("other controls") << QByteArray("\x01x\x7f") << "\\x01x\\x7F";
    // A C1 control is escaped by its code point, 85, not by its two UTF-8 bytes.
    QTest::newRow("C1 control") << QByteArray("x\xc2\x85") << "x\\x85";
    // Overlong forms, surrogates and a sequence cut short at the end are each escaped byte by
    // byte.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\\xC0\\xAF";
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "\\xED\\xA0\\x80";
    QTest::newRow("cut short") << QByteArray("ab\xc3") << "ab\\xC3";
    QTest::newRow("real replacement character") << QByteArray("a\xef\xbf\xbd") << "a\uFFFD";
}

void PathRulesTest::readableName()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, readable);
    QCOMPARE(ReadableName(name), readable);
}

void PathRulesTest::matchesPattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("*.* without a dot") << "README"
                                       << "*.*" << true;
    // The pattern *.* matches any name, even one with no dot or with only a leading dot.
    QTest::newRow("*.* hidden") << ".profile"
                                << "*.*" << true;
    QTest::newRow("*.txt") << "notes.txt"
                           << "*.txt" << true;
    QTest::newRow("*.txt upper case") << "NOTES.TXT"
                                      << "*.txt" << true;
    QTest::newRow("*.TXT lower case") << "notes.txt"
                                      << "*.TXT" << true;
    // The star may match nothing, so a name that is only the extension still matches.
    QTest::newRow("*.txt hidden") << ".txt"
                                  << "*.txt" << true;
    QTest::newRow("*.txt longer extension") << "notes.txtx"
                                            << "*.txt" << false;
    // The pattern must reach the end of the name, so a longer extension or a second one fails.
    QTest::newRow("*.txt another after") << "notes.txt.bak"
                                         << "*.txt" << false;
    QTest::newRow("*.txt no dot") << "txt"
                                  << "*.txt" << false;
    QTest::newRow("*.doc is not *.docx") << "report.docx"
                                         << "*.doc" << false;
    QTest::newRow("question mark") << "a.txt"
                                   << "*.t?t" << true;
    QTest::newRow("question mark needs one") << "a.tt"
                                             << "*.t?t" << false;
    QTest::newRow("two dots") << "a.TAR.GZ"
                              << "*.tar.gz" << true;
    // A greedy first star must give characters back until .txt can match the end of the name.
    QTest::newRow("star backtracks") << "a.b.c.txt"
                                     << "*.*.txt" << true;
    QTest::newRow("non-ASCII case")
        << QString::fromUtf8("x.\xc3\xa4") << QString::fromUtf8("*.\xc3\x84") << true;
    // A star in the name is an ordinary character, and the pattern's star covers it.
    QTest::newRow("star literal in name") << "a*b.txt"
                                          << "*.txt" << true;
}

void PathRulesTest::matchesPattern()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(MatchesPattern(name, pattern), matches);
}

void PathRulesTest::scramble_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("scrambled");
    QTest::newRow("empty") << ""
                           << "";
    // Each UTF-8 byte gets the code of the key letter at its place added. A is 65 and f is 102,
    // which gives 167.
    QTest::newRow("one letter") << "A" << codes({65 + 102});
    // The key's eight letters, then again from the first.
    QTest::newRow("key wraps after eight")
        << "aaaaaaaaa" << codes({199, 198, 211, 207, 206, 208, 212, 212, 199});
    // U+2122 is E2 84 A2: 226 + 102 = 328 wraps to 73.
    QTest::newRow("wrap at 255") << QString::fromUtf8("\xe2\x84\xa2") << codes({73, 233, 21});
    // U+00DA is C3 9A: 154 + 101 = 255 stays 255.
    QTest::newRow("exactly 255 stays") << QString::fromUtf8("\xc3\x9a") << codes({42, 255});
    // U+00DB is C3 9B: 155 + 101 = 256 becomes 1.
    QTest::newRow("256 becomes 1") << QString::fromUtf8("\xc3\x9b") << codes({42, 1});
}

// Each row is checked both ways, so unscrambling must undo the wrap. For example, stored 1 minus
// e's 101, plus 255, gives 155, the byte 9B.
void PathRulesTest::scramble()
{
    QFETCH(QString, plain);
    QFETCH(QString, scrambled);
    QCOMPARE(ScrambleText(plain, Key), scrambled);
    QCOMPARE(UnscrambleText(scrambled, Key), plain);
}

void PathRulesTest::scrambleRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("sample record") << "/opt/parcelwick/Samples/Welcome.txt|/opt/parcelwick/"
                                      "Samples/Price list.csv";
    QTest::newRow("non-ASCII paths") << QString::fromUtf8("/home/j\xc3\xbcrgen/\xe2\x98\x83 "
                                                          "\xe6\x97\xa5\xe6\x9c\xac.txt");
    QTest::newRow("longer than 32,767") << QString(40000, QLatin1Char('x'));
    QString everyCode;
    // Codes 1 to 0x7FF cover the characters that UTF-8 writes in one or two bytes.
    for (int code = 1; code < 0x800; ++code)
        everyCode += QChar(code);
    QTest::newRow("every one- and two-byte character") << everyCode;
}

void PathRulesTest::scrambleRoundTrip()
{
    QFETCH(QString, plain);
    const QString stored = ScrambleText(plain, Key);
    // There is one stored character per UTF-8 byte, each from 1 to 255. Sums over 255 lose 255, so
    // 0 never appears.
    QCOMPARE(stored.size(), plain.toUtf8().size());
    for (const QChar c : stored)
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    QCOMPARE(UnscrambleText(stored, Key), plain);
}

void PathRulesTest::fileAttributes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("attributes");
    // The expected numbers are sums. A file gives 32 and a folder gives 16; read-only adds 1 and a
    // leading dot adds 2.
    QTest::newRow("regular file") << "plain.txt" << 32;
    QTest::newRow("read-only file") << "readonly.txt" << 33;
    QTest::newRow("hidden file") << ".hidden" << 34;
    QTest::newRow("hidden read-only file") << ".hidden-ro" << 35;
    QTest::newRow("folder") << "folder" << 16;
    QTest::newRow("folder with trailing separator") << "folder/" << 16;
    QTest::newRow("hidden folder") << ".folder" << 18;
    QTest::newRow("hidden folder with trailing separator") << ".folder/" << 18;
    // A link adds 1024 to what its target gives: 1024 + 32 for a file, 1024 + 16 for a folder, and
    // 1024 alone for a link to nothing.
    QTest::newRow("link to a file") << "file-link" << 1056;
    QTest::newRow("link to a folder") << "folder-link" << 1040;
    QTest::newRow("link to nothing") << "dangling" << 1024;
    // A pipe counts as neither file nor folder, so it gives 0.
    QTest::newRow("pipe") << "pipe" << 0;
}

void PathRulesTest::fileAttributes()
{
    QFETCH(QString, name);
    QFETCH(int, attributes);
    FileTree tree;
    tree.file("plain.txt");
    tree.file("readonly.txt", 0444);
    tree.file(".hidden");
    tree.file(".hidden-ro", 0444);
    tree.folder("folder");
    tree.folder(".folder");
    tree.link("file-link", tree.path("plain.txt"));
    tree.link("folder-link", tree.path("folder"));
    tree.link("dangling", tree.path("nothing"));
    tree.fifo("pipe");
    // Each row picks one entry from the same tree, which is built afresh for every row.
    QCOMPARE(FileAttributes::of(tree.path(name)), attributes);
}

void PathRulesTest::fileAttributesOfMissingPath()
{
    FileTree tree;
    try {
        // A missing path must throw a Failure carrying PathNotFound instead of returning a number.
        // Reaching QFAIL means nothing was thrown.
        FileAttributes::of(tree.path("missing"));
        QFAIL("no failure for a missing path");
    } catch (const Failure& failure) {
        QCOMPARE(failure.number(), int(Failure::PathNotFound));
    }
}

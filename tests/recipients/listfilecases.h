/*
 * Supplies one table of list-file bytes and the entries each must give. Both the text reader's
 * tests and the tests that load real files through the window use it, so both ways of reading meet
 * the same rules. Lines end at CR LF, a lone LF or a lone CR, and a final line end adds no empty
 * entry. Blanks and control bytes are kept. The encoding is UTF-16 or UTF-8 when the file starts
 * with a mark, UTF-8 when every byte is valid, and otherwise Windows-1252 for the whole file.
 */
#pragma once

#include <QByteArray>
#include <QStringEncoder>
#include <QStringList>
#include <QTest>

// List-file contents and the entries they give, shared by the tests of the text
// reader and of loading real files.
inline QByteArray utf16WithMark(QStringConverter::Encoding encoding, const QString& text)
{
    // WriteBom makes the encoder put the byte order mark first, so these rows test detection by
    // mark.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Adds both columns and every row to the current test data, so it belongs in a _data slot.
inline void addListFileCases()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");

    // Line ends.
    QTest::newRow("CR LF, empty line kept")
        << QByteArray("a\r\n\r\nb") << QStringList{"a", "", "b"};
    QTest::newRow("lone LF, final LF ends the last line")
        << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
    QTest::newRow("two addresses, final LF")
        << QByteArray("alice@x.example\nbob@x.example\n")
        << QStringList{"alice@x.example", "bob@x.example"};
    // A line of blanks and tabs is kept as it is, and each line end after the last text adds one
    // empty entry: three LF after b give two.
    QTest::newRow("blank lines between and after, LF")
        << QByteArray("a\n\n \t\nb\n\n\n") << QStringList{"a", "", " \t", "b", "", ""};
    QTest::newRow("blank lines, CR LF")
        << QByteArray("\r\na\r\n  \r\n\r\n") << QStringList{"", "a", "  ", ""};
    QTest::newRow("final blank line without line end")
        << QByteArray("a\n  ") << QStringList{"a", "  "};
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb") << QStringList{"a", "b"};
    QTest::newRow("final CR LF gives nothing more") << QByteArray("a\r\n") << QStringList{"a"};
    QTest::newRow("final CR gives nothing more") << QByteArray("a\r") << QStringList{"a"};
    // The first CR ends "a" and the CR LF that follows ends an empty line.
    QTest::newRow("CR then CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
    // LF then CR is two line ends, not one pair, so an empty entry lies between them.
    QTest::newRow("LF then CR") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("only LF") << QByteArray("\n") << QStringList{""};
    QTest::newRow("only two LF") << QByteArray("\n\n") << QStringList{"", ""};
    QTest::newRow("only CR") << QByteArray("\r") << QStringList{""};
    // An empty file gives no entries, unlike a lone LF, which gives one empty entry.
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("blanks and tabs kept, nothing checked")
        << QByteArray("  ann@x.example\t \r\nann@x.example\r\nnot an address")
        << QStringList{"  ann@x.example\t ", "ann@x.example", "not an address"};
    // The length 5 is passed so the NUL byte stays in the array instead of ending the literal.
    QTest::newRow("NUL and control bytes are text")
        << QByteArray("a\0b\x01\n", 5) << QStringList{QString("a") + QChar(0) + "b\x01"};

    // Encodings.
    QTest::newRow("UTF-8 mark dropped")
        << QByteArray("\xEF\xBB\xBFzo\xC3\xAB@x\r\nb") << QStringList{"zo\u00EB@x", "b"};
    QTest::newRow("UTF-8 mark alone") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    // Only a mark at the very start is dropped; a second one stays as U+FEFF.
    QTest::newRow("second mark is text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "a")
        << QStringList{QChar(0xFEFF) + QString("a")}; // a literal would lose it
    // Once a UTF-8 mark is seen, invalid bytes become U+FFFD instead of switching the file to
    // Windows-1252.
    QTest::newRow("UTF-8 with mark keeps bad bytes as U+FFFD") << QByteArray("\xEF\xBB\xBF"
                                                                             "a\xFF"
                                                                             "b")
                                                               << QStringList{"a\uFFFDb"};
    QTest::newRow("UTF-8 without mark")
        << QByteArray("jos\xC3\xA9@x\n\xE2\x82\xAC") << QStringList{"jos\u00E9@x", "\u20AC"};
    QTest::newRow("UTF-16 LE mark")
        << utf16WithMark(QStringConverter::Utf16LE, "zo\u00EB@x\r\n\u20ACb\n")
        << QStringList{"zo\u00EB@x", "\u20ACb"};
    QTest::newRow("UTF-16 BE mark")
        << utf16WithMark(QStringConverter::Utf16BE, "a\rb") << QStringList{"a", "b"};
    QTest::newRow("Windows-1252") << QByteArray("Ren\xE9"
                                                "e \x80\x96 r@x\r\n")
                                  << QStringList{"Ren\u00E9e \u20AC\u2013 r@x"};
    // Valid UTF-8 on the first line does not decide the encoding. One invalid byte anywhere makes
    // every line Windows-1252, so the first line's two-byte sequence shows as two characters.
    QTest::newRow("a late bad byte makes the whole file Windows-1252")
        << QByteArray("caf\xC3\xA9\n\xE9") << QStringList{"caf\u00C3\u00A9", "\u00E9"};
    // A multi-byte sequence cut off at the end counts as invalid UTF-8.
    QTest::newRow("UTF-8 cut short at the end is Windows-1252")
        << QByteArray("ab\xC3") << QStringList{"ab\u00C3"};
    QTest::newRow("lone mark byte is Windows-1252") << QByteArray("\xFF") << QStringList{"\u00FF"};
}

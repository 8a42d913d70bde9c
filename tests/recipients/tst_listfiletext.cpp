#include "listfilecases.h"
#include "listfiletext.h"
#include "tst_recipients.h"

#include <QRandomGenerator>
#include <QStringDecoder>

namespace {
// Reads bytes the way the loader reads a file, but one byte per piece, so that every
// line end, mark and multi-byte sequence is cut apart somewhere.
QStringList readByteByByte(const QByteArray& bytes)
{
    auto readAll = [&](ListFileReader& reader) {
        for (const char byte : bytes)
            if (!reader.feed(QByteArrayView(&byte, 1)))
                return false;
        return reader.finish();
    };
    ListFileReader reader;
    if (!readAll(reader)) {
        reader = ListFileReader(ListFileReader::Encoding::Windows1252);
        (void)readAll(reader);
    }
    return reader.entries();
}
} // namespace

void ListFileTextTest::entries_data()
{
    addListFileCases();
}

void ListFileTextTest::entries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QCOMPARE(ListFileEntries(bytes), entries);
}

void ListFileTextTest::entriesFedByteByByte_data()
{
    addListFileCases();
}

void ListFileTextTest::entriesFedByteByByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QCOMPARE(readByteByByte(bytes), entries);
}

void ListFileTextTest::windows1252MatchesIcu()
{
    QStringDecoder icu("windows-1252");
    if (!icu.isValid())
        QSKIP("Qt was built without ICU; no independent Windows-1252 table to compare with");
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));
    const QString expected = icu.decode(everyByte);
    QCOMPARE(DecodeWindows1252(everyByte), expected);
}

void ListFileTextTest::garbageWithoutLineEndIsOneEntry()
{
    // Random bytes are almost never UTF-8; without CR or LF they are one long entry.
    QByteArray garbage(4 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(20210831);
    for (char& byte : garbage) {
        byte = char(random.bounded(256));
        if (byte == '\r' || byte == '\n')
            byte = 'x';
    }
    const QStringList entries = ListFileEntries(garbage);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().size(), garbage.size());
    QCOMPARE(entries.first(), DecodeWindows1252(garbage));
}

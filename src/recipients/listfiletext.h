#pragma once

#include "listlines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

// The text of a list file: a UTF-8 or UTF-16 byte-order mark says how it is written
// and is no part of the text; without one, bytes that are valid UTF-8 throughout are
// UTF-8 and anything else is Windows-1252.
QString DecodeWindows1252(QByteArrayView bytes);

// The entries of a whole list file.
QStringList ListFileEntries(QByteArrayView bytes);

// Turns the bytes of one list file into its entries, fed piece by piece, so that a
// big file never has to be held whole.
class ListFileReader
{
public:
    enum class Encoding
    {
        Detect,
        Windows1252
    };

    explicit ListFileReader(Encoding encoding = Encoding::Detect);

    // False when the bytes turn out not to be UTF-8: read the file once more from its
    // first byte with a Windows-1252 reader.
    [[nodiscard]] bool feed(QByteArrayView bytes);
    // The end of the file; false as for feed().
    [[nodiscard]] bool finish();

    // The entries whose line has been read whole so far.
    const QStringList& entries() const { return m_lines.entries(); }

private:
    enum class State
    {
        AwaitingMark,
        Marked,
        Utf8Guess,
        Windows1252
    };

    bool takeMark(bool atEnd);
    bool feedUtf8(bool atEnd);

    State m_state;
    // Bytes read but not yet decoded: the start of the file until its mark is known,
    // then an unfinished UTF-8 sequence at the end of a piece.
    QByteArray m_held;
    // The decoder of the encoding that a byte-order mark names.
    QStringDecoder m_decoder;
    ListLineSplitter m_lines;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Cuts the text of a list file into entries, one per line, fed piece by piece.
// A line ends at CR, CR LF or a lone LF, which is not part of the entry; empty and
// blank lines are entries too. Text after the last line end is the last entry; a
// text that ends with a line end (of any kind) has no entry after it.
class ListLineSplitter
{
public:
    void feed(QStringView text);
    // The end of the text: hands over the last entry, if there is one.
    void finish();

    const QStringList& entries() const { return m_entries; }

private:
    void endLine();

    QStringList m_entries;
    QString m_line;
    // The last character was a CR, so an LF right after it belongs to it.
    bool m_afterCr = false;
    // Something was read since the last line end: the end of the text closes a line.
    bool m_lineOpen = false;
};

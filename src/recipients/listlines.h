#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Cuts the text of a list file into entries, one per line, fed piece by piece.
// A line ends at CR, CR LF or a lone LF, which is not part of the entry. After the
// last line end, what is left becomes one more entry, even an empty one, unless the
// text ended with CR or CR LF (or was empty).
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
    // Something was read since the last CR or CR LF: the end of the text closes a line.
    bool m_lineOpen = false;
};

#include "listlines.h"

namespace {
constexpr char16_t Cr = u'\r';
constexpr char16_t Lf = u'\n';
} // namespace

void ListLineSplitter::feed(QStringView text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != Cr && c != Lf)
            continue;
        // The LF of a CR LF pair: nothing stands between it and the CR.
        const bool lfOfCrLf = c == Lf && m_afterCr && i == start;
        m_afterCr = c == Cr;
        if (lfOfCrLf) {
            start = i + 1;
            continue;
        }
        m_line += text.sliced(start, i - start);
        start = i + 1;
        endLine();
        m_lineOpen = false;
    }
    if (start < text.size()) {
        m_line += text.sliced(start);
        m_afterCr = false;
        m_lineOpen = true;
    }
}

void ListLineSplitter::finish()
{
    if (m_lineOpen)
        endLine();
    m_lineOpen = false;
    m_afterCr = false;
}

void ListLineSplitter::endLine()
{
    // A line grown piece by piece may hold far more room than text.
    if (m_line.capacity() - m_line.size() > 4096)
        m_line.squeeze();
    m_entries.append(m_line);
    m_line.clear();
}

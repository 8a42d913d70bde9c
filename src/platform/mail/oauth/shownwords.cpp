/*
 * Keeps at most 300 characters and turns line breaks and tabs into spaces. Other control and
 * text-direction characters become U+FFFD, and an ellipsis marks text that was cut.
 */
#include "shownwords.h"

namespace ShownWords {

QString fromOutside(const QString& text)
{
    constexpr qsizetype Longest = 300;
    QString shown;
    for (const QChar c : text.left(Longest)) {
        const char16_t code = c.unicode();
        if (code == '\n' || code == '\r' || code == '\t')
            shown += QLatin1Char(' ');
        else if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029 ||
                 (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
                 code == 0x200E || code == 0x200F)
            shown += QChar(0xFFFD);
        else
            shown += c;
    }
    if (text.size() > Longest)
        shown += QStringLiteral("\u2026");
    // Trimming also drops the spaces that line breaks at either end became.
    return shown.trimmed();
}

} // namespace ShownWords

#include "showntext.h"

namespace ShownText {
namespace {

constexpr QChar Replacement(0xFFFD);
const QString Ellipsis = QStringLiteral("\u2026");

bool isReordering(char32_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// Appends text with control and reordering characters and lone surrogates (the bytes
// of a file name that are not UTF-8) replaced; keepLineBreaks leaves LF and TAB as
// they are, else they become spaces.
void appendNeutralised(QString& out, QStringView text, bool keepLineBreaks)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const char32_t code = c.unicode();
        if (code == '\n' || code == '\t' || code == '\r')
            out += keepLineBreaks && code != '\r' ? c : QLatin1Char(' ');
        else if (isControl(code) || isReordering(code) || c.isSurrogate())
            out += Replacement;
        else
            out += c;
    }
}

} // namespace

QString fromOutside(const QString& text, qsizetype maxLength)
{
    QStringView kept(text);
    bool cut = false;
    if (maxLength > 0 && text.size() > maxLength) {
        qsizetype end = maxLength - 1;
        // Never split a surrogate pair.
        if (end > 0 && text.at(end - 1).isHighSurrogate())
            --end;
        kept = kept.left(end);
        cut = true;
    }
    QString shown;
    shown.reserve(kept.size() + 1);
    appendNeutralised(shown, kept, false);
    if (cut)
        shown += Ellipsis;
    return shown;
}

QString neutralised(const QString& message)
{
    QString lines = message;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString shown;
    shown.reserve(lines.size());
    appendNeutralised(shown, lines, true);
    return shown;
}

} // namespace ShownText

/*
 * Counts and names the files and folders a scan skips, and turns raw name bytes into text that can
 * be shown. ReadableName walks the bytes one UTF-8 sequence at a time. It keeps each valid
 * character and escapes control characters and any byte that starts no valid sequence. Only the
 * first NamedAtMost paths are kept for the message; the rest are only counted.
 */
#include "leftoutnames.h"

#include "fileroutines.h"

namespace {
QString counted(int count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

QString hex(uint code, int digits)
{
    return QString::number(code, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString escaped(uint code)
{
    switch (code) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        return code < 0x100 ? QStringLiteral("\\x") + hex(code, 2)
                            : QStringLiteral("\\u") + hex(code, 4);
    }
}

// The length of the UTF-8 sequence that starts at bytes[i], or 0 when none starts there.
qsizetype sequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto lead = uchar(bytes[i]);
    // The length comes from the lead byte alone. A continuation byte taken as a lead gets length 2
    // and then fails the round trip below.
    const qsizetype length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > bytes.size())
        return 0;
    // Bad sequences (overlong forms, surrogates, stray bytes) decode to U+FFFD, whose
    // own bytes differ from them.
    const QByteArrayView sequence = bytes.sliced(i, length);
    return QString::fromUtf8(sequence).toUtf8() == sequence ? length : 0;
}
} // namespace

QString ReadableName(QByteArrayView name)
{
    QString readable;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype length = sequenceLength(name, i);
        if (length == 0) {
            // Example: in "caf\xE9", the lone byte E9 starts no valid sequence and is written as
            // "\xE9". Decoding then resumes at the next byte.
            readable += escaped(uchar(name[i]));
            ++i;
            continue;
        }
        const QString character = QString::fromUtf8(name.sliced(i, length));
        const uint code = character.toUcs4().value(0);
        readable += QChar::category(code) == QChar::Other_Control ? escaped(code) : character;
        i += length;
    }
    return readable;
}

void LeftOutNames::folder(const QString& parent, QByteArrayView name)
{
    ++m_folders;
    this->name(parent + ReadableName(name) + Main::separator());
}

void LeftOutNames::file(const QString& parent, QByteArrayView name)
{
    ++m_files;
    this->name(parent + ReadableName(name));
}

void LeftOutNames::name(const QString& path)
{
    if (m_named.size() < NamedAtMost)
        m_named << path;
}

QString LeftOutNames::message() const
{
    QStringList what;
    if (m_folders > 0)
        what << counted(m_folders, "folder (with everything in it)",
                        "folders (with everything in them)");
    if (m_files > 0)
        what << counted(m_files, "file", "files");
    if (what.isEmpty())
        return {};
    QString text = QStringLiteral("Left out %1, because their names are not readable text or "
                                  "hold control characters:\r\r")
                       .arg(what.join(QStringLiteral(" and ")));
    text += m_named.join(QLatin1Char('\r'));
    // Example: 3 folders and 4 files left out give 5 named paths, so the message ends with "and 2
    // more."
    const int more = m_folders + m_files - int(m_named.size());
    if (more > 0)
        text += QStringLiteral("\rand %1 more.").arg(more);
    return text;
}

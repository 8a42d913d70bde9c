/*
 * Turns an IMAP server's bytes, as they arrive, into response lines and the reply to the command
 * under way. take() adds bytes to m_pending and runs parse(), which either copies the bytes of a
 * literal or looks for the next CRLF, and hands each finished line to lineDone(), which files it
 * as untagged, a continuation or the awaited tagged reply. await() is called before each command
 * is sent, so that its tag and the untagged names that answer it are known; askedFor() uses them
 * to pick the bound each response is held to. Past any bound, fail() drops what is held and take()
 * refuses everything after.
 */
#include "imapreplyreader.h"

#include "imapconnection.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// Only exact multiples get a larger unit: 65536 is "64 KB", but 1536 is not a multiple of 1024 and
// stays "1536 bytes" (grouped as the locale does).
QString spokenSize(qint64 bytes)
{
    constexpr qint64 Kilobyte = 1024;
    constexpr qint64 Megabyte = 1024 * Kilobyte;
    if (bytes >= Megabyte && bytes % Megabyte == 0)
        return QStringLiteral("%L1 MB").arg(bytes / Megabyte);
    if (bytes >= Kilobyte && bytes % Kilobyte == 0)
        return QStringLiteral("%L1 KB").arg(bytes / Kilobyte);
    return QStringLiteral("%L1 bytes").arg(bytes);
}

// "OK LOGIN completed" gives "OK" with text "LOGIN completed"; without a space the whole rest is
// the word and the text is empty. The word is upper-cased, so "ok" counts as OK.
QByteArray statusWord(const QByteArray& rest, QByteArray* text)
{
    const qsizetype space = rest.indexOf(' ');
    *text = space < 0 ? QByteArray() : rest.mid(space + 1);
    return (space < 0 ? rest : rest.left(space)).toUpper();
}

// "* 12 FETCH (…": an untagged FETCH response.
bool isFetchLine(QByteArrayView line)
{
    // At least one digit must follow "* ", and " FETCH " is compared without case, so "* FETCH ("
    // is not a FETCH line.
    if (!line.startsWith("* "))
        return false;
    qsizetype at = 2;
    while (at < line.size() && line.at(at) >= '0' && line.at(at) <= '9')
        ++at;
    return at > 2 && line.size() >= at + 7 &&
           line.sliced(at, 7).toByteArray().toUpper() == " FETCH ";
}

// "LIST" for "* LIST (…", "EXISTS" for "* 12 EXISTS", "OK" for "* OK [ALERT] …".
QByteArray untaggedName(QByteArrayView line)
{
    // A leading message number and its space are skipped, and the name ends at a space, '[', '('
    // or CR: "* 12 EXISTS" gives "EXISTS", "* OK [ALERT]" gives "OK". Callers pass only lines that
    // start with "* ".
    qsizetype at = 2;
    while (at < line.size() && line.at(at) >= '0' && line.at(at) <= '9')
        ++at;
    if (at > 2 && at < line.size() && line.at(at) == ' ')
        ++at;
    qsizetype end = at;
    while (end < line.size() && line.at(end) != ' ' && line.at(end) != '[' && line.at(end) != '(' &&
           line.at(end) != '\r')
        ++end;
    return line.sliced(at, end - at).toByteArray().toUpper();
}

// The untagged responses that answer a command; any other is news the server volunteers.
QByteArrayList untaggedAnswers(QByteArrayView command)
{
    // A "UID" prefix is dropped, so "UID SEARCH" and "UID FETCH" are answered like SEARCH and
    // FETCH.
    QByteArrayList words = command.toByteArray().toUpper().split(' ');
    if (words.size() > 1 && words.first() == "UID")
        words.removeFirst();
    const QByteArray name = words.first();
    if (name == "CAPABILITY" || name == "LOGIN" || name == "AUTHENTICATE")
        return {"CAPABILITY"};
    if (name == "LIST")
        return {"LIST"};
    if (name == "SEARCH")
        return {"SEARCH", "ESEARCH"};
    if (name == "EXAMINE" || name == "SELECT")
        return {"FLAGS", "EXISTS", "RECENT", "OK", "LIST"};
    if (name == "FETCH")
        return {"FETCH"};
    // For any other command every untagged response counts as unasked and is held to unaskedBytes.
    return {};
}
} // namespace

ImapReplyReader::ImapReplyReader(const Limits& limits) : m_limits(limits) {}

void ImapReplyReader::await(const QByteArray& tag, QByteArrayView command)
{
    // Sending a command ends the greeting; a continuation or reply left from the previous command
    // is dropped so it cannot be taken for this one.
    m_awaited = tag;
    m_answers = untaggedAnswers(command);
    m_fetch = m_answers.contains("FETCH");
    m_greeted = true;
    m_continued = false;
    m_reply.reset();
}

bool ImapReplyReader::take(QByteArrayView bytes)
{
    // Once a bound was passed, nothing more is kept: the failure is final, and clear() does not
    // reset it.
    if (failed())
        return false;
    m_pending.append(bytes);
    parse();
    return !failed();
}

void ImapReplyReader::clear()
{
    m_pending.clear();
    m_pos = 0;
    m_scanned = 0;
    m_line.clear();
    m_lineText = 0;
    m_responseBytes = 0;
    m_literalLeft = -1;
    m_literal.clear();
    m_awaited.clear();
    m_answers.clear();
    m_untagged.clear();
    m_untaggedBytes = 0;
    m_reply.reset();
    m_continued = false;
    m_bye.reset();
    m_firstLine.reset();
}

ImapReply ImapReplyReader::takeReply()
{
    // Precondition: hasReply() is true; the reply is moved out, leaving none.
    return *std::exchange(m_reply, std::nullopt);
}

qsizetype ImapReplyReader::bytesHeld() const
{
    // Untagged FETCH lines that were asked for are not part of m_untaggedBytes, so their bytes
    // show here only while they are still being gathered.
    return m_pending.size() + m_line.size() + m_literal.size() + m_untaggedBytes;
}

QByteArrayList ImapReplyReader::takeUntagged()
{
    m_untaggedBytes = 0;
    return std::exchange(m_untagged, {});
}

void ImapReplyReader::fail(const QString& problem)
{
    // The bytes waiting to be read and a half-read literal are freed at once; the lines already
    // gathered are kept.
    m_problem = problem;
    m_pending.clear();
    m_pos = 0;
    m_scanned = 0;
    m_literal.clear();
}

bool ImapReplyReader::lineFits(qsizetype more)
{
    // m_lineText counts only the line's own text, not its folded-in literals, so lineBytes bounds
    // the text between literals.
    if (m_lineText + more <= m_limits.lineBytes)
        return true;
    fail(QStringLiteral("a line longer than %1").arg(spokenSize(m_limits.lineBytes)));
    return false;
}

ImapReplyReader::Asked ImapReplyReader::askedFor(QByteArrayView start) const
{
    // Before any line arrived or any command was sent, the response is the greeting; with no
    // command awaited, anything is unasked.
    if (!m_greeted)
        return Asked::Greeting;
    if (m_awaited.isEmpty())
        return Asked::No;
    if (start.startsWith("* ")) {
        if (m_fetch && isFetchLine(start))
            return Asked::Fetched;
        return m_answers.contains(untaggedName(start)) ? Asked::Yes : Asked::No;
    }
    // A continuation, or a line tagged with the awaited tag, is asked for; a line with any other
    // tag is not.
    return start.startsWith('+') || start.startsWith(m_awaited + ' ') ? Asked::Yes : Asked::No;
}

QByteArrayView ImapReplyReader::responseStart() const
{
    // Once a literal was folded in, the response's start is in m_line; before that it is still in
    // m_pending.
    if (!m_line.isEmpty())
        return m_line;
    return QByteArrayView(m_pending).sliced(m_pos);
}

bool ImapReplyReader::responseFits(QByteArrayView start, qint64 more)
{
    // The name is in the first few bytes; a start shorter than that is far within
    // every bound.
    const Asked asked = askedFor(start.first(std::min<qsizetype>(start.size(), 64)));
    if (asked == Asked::Fetched)
        return true;
    const qint64 bound = asked == Asked::Yes ? m_limits.responseBytes : m_limits.unaskedBytes;
    // Written as a subtraction so a literal size near the qint64 maximum cannot overflow. Example:
    // unasked bound 65536, 60000 already held, 6000 more: 6000 > 5536, so it fails.
    if (more > bound - m_responseBytes) {
        const QString size = spokenSize(bound);
        fail(asked == Asked::Yes        ? QStringLiteral("more than %1 in one response").arg(size)
             : asked == Asked::Greeting ? QStringLiteral("more than %1 in its greeting").arg(size)
                                        : QStringLiteral("more than %1 in a response Parcelwick "
                                                         "did not ask for")
                                              .arg(size));
        return false;
    }
    // Untagged responses are also bounded together: what is already held for this answer plus the
    // response being gathered may not pass untaggedBytes.
    if (start.startsWith("* ") &&
        more > m_limits.untaggedBytes - m_untaggedBytes - m_responseBytes) {
        fail(QStringLiteral("more than %1 in one answer").arg(spokenSize(m_limits.untaggedBytes)));
        return false;
    }
    return true;
}

std::optional<qint64> ImapReplyReader::literalAtEnd(QByteArrayView part, qsizetype* brace)
{
    // Accepts "{42}" and the non-synchronizing "{42+}". open == 0 means no room for '{', and no
    // digits means no literal. For "* 1 FETCH (BODY[] {42}", brace is set to the index of '{' and
    // 42 is returned.
    if (!part.endsWith('}'))
        return std::nullopt;
    qsizetype digitsEnd = part.size() - 1;
    if (digitsEnd > 0 && part.at(digitsEnd - 1) == '+')
        --digitsEnd;
    qsizetype open = digitsEnd;
    while (open > 0 && part.at(open - 1) >= '0' && part.at(open - 1) <= '9')
        --open;
    if (open == digitsEnd || open == 0 || part.at(open - 1) != '{')
        return std::nullopt;
    *brace = open - 1;
    bool number = false;
    const qint64 size = part.sliced(open, digitsEnd - open).toLongLong(&number);
    // More digits than any size has is a size beyond every bound.
    return number ? size : std::numeric_limits<qint64>::max();
}

void ImapReplyReader::parse()
{
    while (!failed()) {
        // Inside a literal: as many of its bytes as have come are copied, and parsing waits for
        // the rest.
        if (m_literalLeft >= 0) {
            const qint64 now = std::min<qint64>(m_pending.size() - m_pos, m_literalLeft);
            m_literal.append(m_pending.constData() + m_pos, now);
            m_pos += now;
            m_literalLeft -= now;
            if (m_literalLeft > 0)
                break;
            m_responseBytes += m_literal.size();
            // A finished literal is folded in as a quoted string where it can be, else as its raw
            // bytes; m_scanned moves past it so the CRLF search starts after the literal.
            m_line += ImapConnection::quoted(m_literal).value_or(m_literal);
            m_literal.clear();
            m_literalLeft = -1;
            m_scanned = m_pos;
            continue;
        }
        // Only what came since the last look is searched; a CR at the very end may yet
        // be followed by its LF, and is no part of the line until it is not.
        const qsizetype end = m_pending.indexOf("\r\n", std::max(m_pos, m_scanned));
        if (end < 0) {
            // The search next time starts at the last byte, so a CR that ends this piece is found
            // together with the LF that follows. The unfinished line is checked now, so a line
            // that never ends fails once it passes its bound.
            m_scanned = std::max(m_pos, m_pending.size() - 1);
            qsizetype text = m_pending.size() - m_pos;
            if (text > 0 && m_pending.endsWith('\r'))
                --text;
            if (lineFits(text))
                responseFits(responseStart(), text);
            break;
        }
        const QByteArrayView part(m_pending.constData() + m_pos, end - m_pos);
        // part excludes the CRLF; the bounds are checked before its bytes are counted.
        m_pos = end + 2;
        m_scanned = m_pos;
        if (!lineFits(part.size()) || !responseFits(m_line.isEmpty() ? part : m_line, part.size()))
            break;
        m_lineText += part.size();
        m_responseBytes += part.size();
        qsizetype brace = 0;
        if (const std::optional<qint64> size = literalAtEnd(part, &brace)) {
            m_line += part.first(brace);
            // The FETCH check looks at m_line with the text before '{' already in it, so a FETCH
            // the command asked for may carry a literal larger than literalBytes.
            if (*size > m_limits.literalBytes && !(m_fetch && isFetchLine(m_line))) {
                fail(QStringLiteral("a literal of %1 where at most %2 are read")
                         .arg(spokenSize(*size), spokenSize(m_limits.literalBytes)));
                break;
            }
            // Refused before any of it is read.
            if (!responseFits(m_line, *size))
                break;
            // The literal's bytes are read next; the line goes on after them and only ends at the
            // CRLF that follows.
            m_literalLeft = *size;
            continue;
        }
        m_line += part;
        lineDone();
    }
    // What was looked at goes, once per piece taken rather than once per line.
    if (m_pos > 0) {
        m_pending.remove(0, m_pos);
        // m_scanned stays relative to the new start; max guards the case where it pointed before
        // m_pos.
        m_scanned = std::max<qsizetype>(0, m_scanned - m_pos);
        m_pos = 0;
    }
}

void ImapReplyReader::lineDone()
{
    // The line, its text count and its response byte count all start over for the next line.
    QByteArray line = std::exchange(m_line, {});
    m_lineText = 0;
    const qint64 bytes = std::exchange(m_responseBytes, 0);
    const bool fetched = m_fetch && isFetchLine(line);
    m_greeted = true;
    if (!m_firstLine)
        m_firstLine = line;
    if (line.startsWith("* ")) {
        // The number of untagged lines is checked before each is added, so at most untaggedLines
        // are held.
        if (m_untagged.size() >= m_limits.untaggedLines) {
            fail(QStringLiteral("more than %L1 lines in one answer").arg(m_limits.untaggedLines));
            return;
        }
        line.remove(0, 2);
        // BYE is found without case; m_bye keeps the text after "BYE ", which is empty for a bare
        // "BYE".
        if (line.left(4).toUpper() == "BYE " || line.toUpper() == "BYE")
            m_bye = line.mid(4);
        // Asked-for FETCH lines are not counted, so untaggedBytes does not bound them.
        if (!fetched)
            m_untaggedBytes += bytes;
        m_untagged << line;
        return;
    }
    if (line.startsWith('+')) {
        // A continuation counts only while a command is awaited; its text is kept trimmed.
        m_continued = !m_awaited.isEmpty();
        m_continuation = line.mid(1).trimmed();
        return;
    }
    // Lines tagged for another command, or any tagged line while nothing is awaited, are dropped.
    if (m_awaited.isEmpty() || !line.startsWith(m_awaited + ' '))
        return;
    ImapReply reply;
    const QByteArray word = statusWord(line.mid(m_awaited.size() + 1), &reply.text);
    // Any word other than OK or NO counts as Bad.
    reply.status = word == "OK"   ? ImapReply::Status::Ok
                   : word == "NO" ? ImapReply::Status::No
                                  : ImapReply::Status::Bad;
    reply.untagged = takeUntagged();
    m_reply = std::move(reply);
    // The command is answered: later lines are unasked until the next await().
    m_awaited.clear();
    m_answers.clear();
    m_fetch = false;
}

/*
 * Drives ImapReplyReader with byte streams and checks what it makes of them: a tagged reply with
 * its untagged lines, a continuation, a BYE, or the problem that made it give up. readOut turns
 * the reader's state into one comparable string, withLiterals builds responses carrying literals,
 * and takeInPieces feeds bytes in slices. A test either calls await with a tag and command before
 * feeding bytes, or awaits nothing so that the bytes are the greeting. The bounds on lines,
 * literals, responses, unasked bytes and untagged lines must hold however the bytes are split
 * across reads.
 */
#include "imap/imapreplyreader.h"
#include "tst_imap.h"

#include <QTest>

namespace {
// These limits are small enough that a test row can cross each of them with a few kilobytes, and
// the expected messages in the rows quote these numbers.
ImapReadLimits smallLimits()
{
    ImapReadLimits limits;
    limits.lineBytes = 1000;
    limits.literalBytes = 1000;
    limits.responseBytes = 3000;
    limits.unaskedBytes = 2000;
    limits.untaggedLines = 1000;
    limits.untaggedBytes = 20000;
    return limits;
}

// What the reader made of bytes: the reply as "STATUS text | untagged | untagged…", or
// "continuation", or "bye: words", or "problem: …", or "" while it waits for more.
QString readOut(ImapReplyReader& reader)
{
    // A failure is checked first, so it wins over any reply, BYE or continuation already read, and
    // a row expecting a problem sees only that problem.
    if (reader.failed())
        return QStringLiteral("problem: ") + reader.problem();
    if (reader.hasReply()) {
        const ImapReply reply = reader.takeReply();
        QStringList parts{QStringLiteral("%1 %2").arg(reply.status == ImapReply::Status::Ok ? "OK"
                                                      : reply.status == ImapReply::Status::No
                                                          ? "NO"
                                                          : "BAD",
                                                      QString::fromLatin1(reply.text))};
        // Each untagged line is cut to 60 bytes so rows carrying kilobytes of literal data stay
        // short. For example, the FETCH line becomes 1 FETCH (BODY[] followed by a space and a
        // quote, which is 17 bytes, plus 43 m's, making 60.
        for (const QByteArray& line : reply.untagged)
            parts << QString::fromLatin1(line.left(60));
        return parts.join(QStringLiteral(" | "));
    }
    if (reader.bye())
        return QStringLiteral("bye: ") + QString::fromLatin1(*reader.bye());
    if (reader.hasContinuation())
        return QStringLiteral("continuation");
    return {};
}

// A response line of text followed by count literals of size bytes each, and its end.
QByteArray withLiterals(const QByteArray& text, int count, int size)
{
    // Each literal is announced as {size} and followed by size 'g' bytes. With count 3 and size
    // 700 this gives 2,100 bytes of literal data: each literal is under the 1,000-byte literal
    // bound, but together they are over the 2,000-byte bound for unasked responses.
    return text +
           (" {" + QByteArray::number(size) + "}\r\n" + QByteArray(size, 'g')).repeated(count) +
           "\r\n";
}

// Takes bytes in pieces; false once the reader gave up.
bool takeInPieces(ImapReplyReader& reader, QByteArrayView bytes, qsizetype piece)
{
    // The last slice is shortened to what remains, so a piece size that does not divide the length
    // still feeds every byte; feeding stops at the first take the reader refuses.
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        if (!reader.take(bytes.sliced(at, std::min(piece, bytes.size() - at))))
            return false;
    }
    return true;
}
} // namespace

void ImapReaderTest::repliesWithinLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The command under way, or none: the server's greeting.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("expected");
    const QByteArray noop = "NOOP", list = "LIST \"\" \"*\"", fetch = "FETCH 1 BODY[]";
    QTest::newRow("untagged lines, then the reply")
        << QByteArray("* CAPABILITY IMAP4rev1 LITERAL+\r\n* OK still here\r\nA1 OK done\r\n")
        << noop << "OK done | CAPABILITY IMAP4rev1 LITERAL+ | OK still here";
    // The 6-byte literal holds a quote, so it comes back as a quoted string with that quote
    // escaped.
    QTest::newRow("literal folded into its line")
        << QByteArray("* LIST () \"/\" {6}\r\nDr\"aft\r\nA1 OK listed\r\n") << list
        << "OK listed | LIST () \"/\" \"Dr\\\"aft\"";
    // A0 is not the awaited tag, so its line is passed over rather than taken as the answer.
    QTest::newRow("other tags passed over")
        << QByteArray("A0 OK late\r\nA1 NO [OVERQUOTA] Quota exceeded\r\n") << noop
        << "NO [OVERQUOTA] Quota exceeded";
    QTest::newRow("continuation") << QByteArray("+ go ahead\r\n") << noop << "continuation";
    QTest::newRow("bye") << QByteArray("* BYE shutting down\r\n") << noop << "bye: shutting down";
    // No CRLF has arrived, yet the reader must give up once the line passes 1,000 bytes instead of
    // waiting for the line's end.
    QTest::newRow("line without end, past the bound")
        << "* OK " + QByteArray(2000, 'a') << noop << "problem: a line longer than 1,000 bytes";
    QTest::newRow("long line with its end") << "* OK " + QByteArray(2000, 'a') + "\r\nA1 OK\r\n"
                                            << noop << "problem: a line longer than 1,000 bytes";
    // The literal's own bytes do not count toward the line bound, but the text around it does: 5
    // bytes before it and 999 after it pass 1,000.
    QTest::newRow("line text beside a literal")
        << "* OK {3}\r\nabc" + QByteArray(999, 'a') + "\r\n"
        << noop << "problem: a line longer than 1,000 bytes";
    QTest::newRow("huge literal") << QByteArray("* OK {1500000000}\r\n") << noop
                                  << "problem: a literal of 1,500,000,000 bytes where at most "
                                     "1,000 bytes are read";
    // A size too large for a 64-bit count is reported as the largest qint64 value rather than
    // wrapping round.
    QTest::newRow("literal size past every number")
        << QByteArray("* OK {999999999999999999999999}\r\n") << noop
        << "problem: a literal of 9,223,372,036,854,775,807 bytes where at most 1,000 bytes are "
           "read";
    // 1,001 lines is one more than untaggedLines allows.
    QTest::newRow("too many untagged lines") << QByteArray("* 1 EXISTS\r\n").repeated(1001) << noop
                                             << "problem: more than 1,000 lines in one answer";
    // Each line is 904 bytes with its CRLF, under the line bound, but 30 of them come to 27,120
    // bytes, past untaggedBytes.
    QTest::newRow("too many untagged bytes")
        << ("* " + QByteArray(900, 'x') + "\r\n").repeated(30) << noop
        << "problem: more than 20,000 bytes in one answer";
    // Only a FETCH line arriving while a FETCH command is awaited may carry a literal past
    // literalBytes.
    QTest::newRow("FETCH asked for: its literal may be large")
        << "* 1 FETCH (BODY[] {30000}\r\n" + QByteArray(30000, 'm') + ")\r\nA1 OK fetched\r\n"
        << fetch << "OK fetched | 1 FETCH (BODY[] \"" + QString(43, QLatin1Char('m'));
    QTest::newRow("FETCH asked for: other literals keep the bound")
        << "* OK {30000}\r\n" + QByteArray(30000, 'm') + "\r\n"
        << fetch << "problem: a literal of 30,000 bytes where at most 1,000 bytes are read";
    QTest::newRow("FETCH not asked for")
        << "* 1 FETCH (BODY[] {30000}\r\n" + QByteArray(30000, 'm') + ")\r\n"
        << noop << "problem: a literal of 30,000 bytes where at most 1,000 bytes are read";

    // Literals each within their bound, that together are not.
    const QByteArray listed = withLiterals("* LIST () \"/\"", 3, 700);
    // Three literals of 700 bytes, 2,100 bytes in all, fit within the 3,000-byte bound of a
    // response that was asked for.
    QTest::newRow("literals in a response asked for")
        << listed + "A1 OK listed\r\n"
        << list << "OK listed | LIST () \"/\" \"" + QString(47, QLatin1Char('g'));
    // Five literals of 700 bytes come to 3,500 bytes, past responseBytes.
    QTest::newRow("literals past the bound of one response")
        << withLiterals("* LIST () \"/\"", 5, 700) + "A1 OK listed\r\n"
        << list << "problem: more than 3,000 bytes in one response";
    // While NOOP is awaited the LIST was not asked for, so the 2,000-byte unasked bound applies,
    // and 2,100 bytes is over it.
    QTest::newRow("the same response, not asked for")
        << listed + "A1 OK listed\r\n"
        << noop << "problem: more than 2,000 bytes in a response Parcelwick did not ask for";
    // An empty command means nothing is awaited, so these bytes are read as the greeting, which
    // has the same 2,000-byte bound.
    QTest::newRow("the same response as the greeting")
        << listed << QByteArray() << "problem: more than 2,000 bytes in its greeting";
    QTest::newRow("literals in a greeting") << withLiterals("* OK", 3, 700) << QByteArray()
                                            << "problem: more than 2,000 bytes in its greeting";
    QTest::newRow("literals in a line tagged otherwise")
        << withLiterals("A0 OK", 3, 700) + "A1 OK\r\n"
        << noop << "problem: more than 2,000 bytes in a response Parcelwick did not ask for";
    // Once A1's reply has been read, a later LIST no longer counts as asked for.
    QTest::newRow("literals after the reply")
        << "A1 OK\r\n" + withLiterals("* LIST () \"/\"", 3, 700) << list
        << "problem: more than 2,000 bytes in a response Parcelwick did not ask for";
}

void ImapReaderTest::repliesWithinLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, command);
    QFETCH(QString, expected);
    // Whole, and in pieces of every size up to 7 bytes: the same outcome.
    for (qsizetype piece : {bytes.size(), qsizetype(1), qsizetype(2), qsizetype(7)}) {
        // A fresh reader is made for each piece size, so no state carries over from one pass to
        // the next.
        ImapReplyReader reader(smallLimits());
        if (!command.isEmpty())
            reader.await("A1", command);
        // The result of takeInPieces is not checked here, because readOut reports any failure.
        takeInPieces(reader, bytes, piece);
        QCOMPARE(readOut(reader), expected);
    }
}

void ImapReaderTest::lineOfTheLimitAcrossReads_data()
{
    QTest::addColumn<int>("over");  // bytes past the limit
    QTest::addColumn<int>("split"); // where the second read begins, from the line's end
    for (int over : {0, 1}) {
        for (int split : {-1, 0, 1, 2}) {
            // With split -1 the last byte of text goes to the second read; with split 2 the whole
            // line, CRLF included, goes to the first read and the second read is empty.
            const char* at = split == -1  ? "before the last byte"
                             : split == 0 ? "before CR"
                             : split == 1 ? "between CR and LF"
                                          : "after LF";
            QTest::addRow("%s, split %s", over == 0 ? "exactly the limit" : "one byte over", at)
                << over << split;
        }
    }
}

void ImapReaderTest::lineOfTheLimitAcrossReads()
{
    QFETCH(int, over);
    QFETCH(int, split);
    const ImapReadLimits limits;
    // "A1 OK " is 6 bytes, so the text before CRLF is exactly lineBytes when over is 0 and one
    // byte more when over is 1.
    const QByteArray line = "A1 OK " + QByteArray(limits.lineBytes - 6 + over, 'a');
    const QByteArray bytes = line + "\r\n";
    ImapReplyReader reader(limits);
    reader.await("A1", "NOOP");
    reader.take(QByteArrayView(bytes).first(line.size() + split));
    reader.take(QByteArrayView(bytes).sliced(line.size() + split));
    if (over > 0) {
        // With the default limits, lineBytes is reported as 1 MB.
        QCOMPARE(reader.problem(), QStringLiteral("a line longer than 1 MB"));
        return;
    }
    QVERIFY2(!reader.failed(), qPrintable(reader.problem()));
    QVERIFY(reader.hasReply());
    // The reply text is the line without its 6 bytes of tag and status.
    QCOMPARE(reader.takeReply().text.size(), limits.lineBytes - 6);
}

void ImapReaderTest::greetingOfLiteralsIsRefusedEarly_data()
{
    QTest::addColumn<int>("literalSize");
    QTest::newRow("2000 literals of 1 MB") << 1024 * 1024;
    QTest::newRow("2000 literals of 1,000 bytes") << 1000;
}

void ImapReaderTest::greetingOfLiteralsIsRefusedEarly()
{
    QFETCH(int, literalSize);
    const ImapReadLimits limits;
    ImapReplyReader reader(limits);
    // The greeting is made as it is read, 64 KB at a time, as a network brings it.
    const qsizetype piece = 64 * 1024;
    const QByteArray literal =
        " {" + QByteArray::number(literalSize) + "}\r\n" + QByteArray(literalSize, 'g');
    QByteArray coming = "* OK";
    qint64 taken = 0;
    qsizetype mostHeld = 0;
    // Literals are queued only while fewer than 64 KB are waiting, so the 2,000 literals are never
    // built at once; the loop stops as soon as the reader fails.
    for (int literals = 0; literals < 2000 && !reader.failed();) {
        while (coming.size() < piece && literals < 2000) {
            coming += literal;
            ++literals;
        }
        const qsizetype now = std::min(piece, coming.size());
        reader.take(QByteArrayView(coming).first(now));
        coming.remove(0, now);
        taken += now;
        mostHeld = std::max(mostHeld, reader.bytesHeld());
    }
    QCOMPARE(reader.problem(), QStringLiteral("more than 64 KB in its greeting"));
    // The reader must give up within one piece of passing unaskedBytes, both in bytes taken and in
    // bytes held, rather than after the whole greeting.
    QVERIFY2(taken <= limits.unaskedBytes + piece, qPrintable(QString::number(taken)));
    QVERIFY2(mostHeld <= limits.unaskedBytes + piece, qPrintable(QString::number(mostHeld)));
    // The failure came inside the greeting, so no first line was ever completed.
    QVERIFY(!reader.firstLine());
}

void ImapReaderTest::eachByteIsLookedAtOnce()
{
    // A line of 3 MB arriving a byte at a time: searching the whole line again at each
    // byte would take hours.
    ImapReadLimits limits;
    // The bound is raised to 4 MB so that the 3 MB line stays within it and only the time taken is
    // under test.
    limits.lineBytes = 4 * 1024 * 1024;
    ImapReplyReader reader(limits);
    reader.await("A1", "UID SEARCH ALL");
    QVERIFY(reader.take("* SEARCH "));
    const char a = 'a';
    for (int i = 0; i < 3 * 1024 * 1024; ++i)
        reader.take(QByteArrayView(&a, 1));
    QVERIFY(!reader.firstLine());
    QVERIFY(reader.take("\r"));
    QVERIFY(reader.take("\nA1 OK\r\n"));
    // "* SEARCH " is 9 bytes and the CRLF is not counted; the untagged line drops the leading "*
    // ", which leaves 7 bytes before the 'a' bytes.
    QCOMPARE(reader.firstLine()->size(), 9 + 3 * 1024 * 1024);
    QVERIFY(reader.hasReply());
    QCOMPARE(reader.takeReply().untagged.first().size(), 7 + 3 * 1024 * 1024);
}

void ImapReaderTest::eachReplyHasItsOwnBound()
{
    ImapReplyReader reader(smallLimits());
    // Each reply has 900 untagged lines, under the 1,000-line bound, but three replies bring
    // 2,700, so the counts must start again with each reply.
    for (int reply = 1; reply <= 3; ++reply) {
        const QByteArray tag = "A" + QByteArray::number(reply);
        reader.await(tag, "NOOP");
        QVERIFY(reader.take(QByteArray("* 1 EXISTS\r\n").repeated(900) + tag + " OK\r\n"));
        QVERIFY(reader.hasReply());
        QCOMPARE(reader.takeReply().untagged.size(), 900);
    }
    // What came before STARTTLS is forgotten.
    reader.await("A4", "CAPABILITY");
    QVERIFY(reader.take("* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n"));
    // clear drops the CAPABILITY line that was already read, so A5's reply has no untagged lines.
    reader.clear();
    reader.await("A5", "CAPABILITY");
    QVERIFY(reader.take("A5 OK\r\n"));
    QVERIFY(reader.takeReply().untagged.isEmpty());
}

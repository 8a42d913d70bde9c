#include "imap/imapreplyreader.h"
#include "tst_imap.h"

#include <QTest>

namespace {
ImapReadLimits smallLimits()
{
    ImapReadLimits limits;
    limits.lineBytes = 1000;
    limits.literalBytes = 1000;
    limits.untaggedLines = 1000;
    limits.untaggedBytes = 20000;
    return limits;
}

// What the reader made of bytes: the reply as "STATUS text | untagged | untagged…", or
// "continuation", or "bye: words", or "problem: …", or "" while it waits for more.
QString readOut(ImapReplyReader& reader)
{
    if (reader.failed())
        return QStringLiteral("problem: ") + reader.problem();
    if (reader.hasReply()) {
        const ImapReply reply = reader.takeReply();
        QStringList parts{QStringLiteral("%1 %2").arg(reply.status == ImapReply::Status::Ok ? "OK"
                                                      : reply.status == ImapReply::Status::No
                                                          ? "NO"
                                                          : "BAD",
                                                      QString::fromLatin1(reply.text))};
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
} // namespace

void ImapReaderTest::repliesWithinLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fetch");
    QTest::addColumn<QString>("expected");
    QTest::newRow("untagged lines, then the reply")
        << QByteArray("* CAPABILITY IMAP4rev1 LITERAL+\r\n* OK still here\r\nA1 OK done\r\n")
        << false << "OK done | CAPABILITY IMAP4rev1 LITERAL+ | OK still here";
    QTest::newRow("literal folded into its line")
        << QByteArray("* LIST () \"/\" {6}\r\nDr\"aft\r\nA1 OK listed\r\n") << false
        << "OK listed | LIST () \"/\" \"Dr\\\"aft\"";
    QTest::newRow("other tags passed over")
        << QByteArray("A0 OK late\r\nA1 NO [OVERQUOTA] Quota exceeded\r\n") << false
        << "NO [OVERQUOTA] Quota exceeded";
    QTest::newRow("continuation") << QByteArray("+ go ahead\r\n") << false << "continuation";
    QTest::newRow("bye") << QByteArray("* BYE shutting down\r\n") << false << "bye: shutting down";
    QTest::newRow("line without end, past the bound")
        << "* OK " + QByteArray(2000, 'a') << false << "problem: a line longer than 1,000 bytes";
    QTest::newRow("long line with its end") << "* OK " + QByteArray(2000, 'a') + "\r\nA1 OK\r\n"
                                            << false << "problem: a line longer than 1,000 bytes";
    QTest::newRow("line text beside a literal")
        << "* OK {3}\r\nabc" + QByteArray(999, 'a') + "\r\n"
        << false << "problem: a line longer than 1,000 bytes";
    QTest::newRow("huge literal") << QByteArray("* OK {1500000000}\r\n") << false
                                  << "problem: a literal of 1,500,000,000 bytes where at most "
                                     "1,000 bytes are read";
    QTest::newRow("literal size past every number")
        << QByteArray("* OK {999999999999999999999999}\r\n") << false
        << "problem: a literal of 9,223,372,036,854,775,807 bytes where at most 1,000 bytes are "
           "read";
    QTest::newRow("too many untagged lines") << QByteArray("* 1 EXISTS\r\n").repeated(1001) << false
                                             << "problem: more than 1,000 lines in one answer";
    QTest::newRow("too many untagged bytes")
        << ("* " + QByteArray(900, 'x') + "\r\n").repeated(30) << false
        << "problem: more than 20,000 bytes in one answer";
    QTest::newRow("FETCH asked for: its literal may be large")
        << "* 1 FETCH (BODY[] {30000}\r\n" + QByteArray(30000, 'm') + ")\r\nA1 OK fetched\r\n"
        << true << "OK fetched | 1 FETCH (BODY[] \"" + QString(43, QLatin1Char('m'));
    QTest::newRow("FETCH asked for: other literals keep the bound")
        << "* OK {30000}\r\n" + QByteArray(30000, 'm') + "\r\n"
        << true << "problem: a literal of 30,000 bytes where at most 1,000 bytes are read";
    QTest::newRow("FETCH not asked for")
        << "* 1 FETCH (BODY[] {30000}\r\n" + QByteArray(30000, 'm') + ")\r\n"
        << false << "problem: a literal of 30,000 bytes where at most 1,000 bytes are read";
}

void ImapReaderTest::repliesWithinLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fetch);
    QFETCH(QString, expected);
    // Whole, and in pieces of every size up to 7 bytes: the same outcome.
    for (qsizetype piece : {bytes.size(), qsizetype(1), qsizetype(2), qsizetype(7)}) {
        ImapReplyReader reader(smallLimits());
        reader.await("A1", fetch);
        for (qsizetype at = 0; at < bytes.size() && !reader.failed(); at += piece)
            reader.take(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        QCOMPARE(readOut(reader), expected);
    }
}

void ImapReaderTest::eachByteIsLookedAtOnce()
{
    // A line of 3 MB arriving a byte at a time: searching the whole line again at each
    // byte would take hours.
    ImapReadLimits limits;
    limits.lineBytes = 4 * 1024 * 1024;
    ImapReplyReader reader(limits);
    reader.await("A1");
    QVERIFY(reader.take("* OK "));
    const char a = 'a';
    for (int i = 0; i < 3 * 1024 * 1024; ++i)
        reader.take(QByteArrayView(&a, 1));
    QVERIFY(!reader.firstLine());
    QVERIFY(reader.take("\r"));
    QVERIFY(reader.take("\nA1 OK\r\n"));
    QCOMPARE(reader.firstLine()->size(), 5 + 3 * 1024 * 1024);
    QVERIFY(reader.hasReply());
    QCOMPARE(reader.takeReply().untagged.first().size(), 3 + 3 * 1024 * 1024);
}

void ImapReaderTest::eachReplyHasItsOwnBound()
{
    ImapReplyReader reader(smallLimits());
    for (int reply = 1; reply <= 3; ++reply) {
        const QByteArray tag = "A" + QByteArray::number(reply);
        reader.await(tag);
        QVERIFY(reader.take(QByteArray("* 1 EXISTS\r\n").repeated(900) + tag + " OK\r\n"));
        QVERIFY(reader.hasReply());
        QCOMPARE(reader.takeReply().untagged.size(), 900);
    }
    // What came before STARTTLS is forgotten.
    reader.await("A4");
    QVERIFY(reader.take("* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n"));
    reader.clear();
    reader.await("A5");
    QVERIFY(reader.take("A5 OK\r\n"));
    QVERIFY(reader.takeReply().untagged.isEmpty());
}

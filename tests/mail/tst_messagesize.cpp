/*
 * Checks the message-size arithmetic: estimate against the file the drafts backend actually
 * writes, largestAttachment against base64Size, and the parsing and wording of the size-limit
 * settings. The estimate test composes a real draft through services.mail with a seeded random
 * attachment. It then measures the single file in the drafts folder and requires the estimate to
 * lie between that size and that size plus HeaderAllowance. The other tests call the MessageSize
 * and MailSettings functions directly with table rows.
 */
#include "mailfixture.h"
#include "mailsettings.h"
#include "messagesize.h"
#include "testservices.h"
#include "tst_mail.h"

#include <limits>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

namespace {
// Seeded with the size, so each row gets the same bytes on every run; the buffer is left
// uninitialized because every byte is overwritten.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(size));
    for (char& byte : bytes)
        byte = static_cast<char>(generator.generate() & 0xff);
    return bytes;
}

QString repeated(const QString& text, int times)
{
    return text.repeated(times);
}
} // namespace

void MessageSizeTest::estimateCoversTheDraft_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("attachmentBytes");

    QTest::newRow("short texts, empty archive") << "Report"
                                                << "ann@example.org"
                                                << "Hi" << 0;
    QTest::newRow("one byte") << "Report"
                              << "ann@example.org"
                              << "Hi" << 1;
    // 57 bytes encode to exactly 76 base64 characters (19 groups of 3 bytes, 4 characters each),
    // the usual MIME line length, here with an empty body.
    QTest::newRow("exactly one base64 line") << "Report"
                                             << "a@x.example"
                                             << "" << 57;
    // 1,000,000 bytes need 333,334 groups of 3, so 1,333,336 base64 characters before line breaks.
    QTest::newRow("1 MB of random data") << "The files"
                                         << "bob@example.net"
                                         << "Here they are.\nBye" << 1000 * 1000;
    QTest::newRow("non-ASCII subject and body")
        << "Grüße – Ärger mit 📎 Anhängen"
        << "ann@example.org" << repeated("Ünïcödé text, mostly ASCII.\n", 400) << 300 * 1000;
    QTest::newRow("body with a few accents")
        << "Grüße"
        << "ann@example.org"
        << repeated("Grüße from the team, see the files attached below.\n", 300) << 5000;
    // Nearly every letter here takes two bytes in UTF-8, unlike the mostly ASCII rows above.
    QTest::newRow("body of mostly non-ASCII letters")
        << "данные"
        << "ann@example.org" << repeated("данные и ещё данные ", 3000) << 5000;
    // "word=value " is 11 characters, so the body is one line of 11,000 characters with no break.
    QTest::newRow("one very long ASCII line")
        << "s"
        << "ann@example.org" << repeated("word=value ", 1000) << 5000;
    // Each repeat mixes CR LF, a lone CR and a lone LF.
    QTest::newRow("CR LF and lone CR line breaks")
        << "s"
        << "ann@example.org" << repeated("a line\r\nanother\rthird\n", 500) << 20000;
    QTest::newRow("long subject") << repeated("Subject words ", 40) << "ann@example.org"
                                  << "x" << 100;
    QTest::newRow("long recipient entry")
        << "s" << repeated("someone@example.org, ", 20) << "x" << 100;
}

// The estimate is never below what the drafts backend writes, and above it by no
// more than the room kept for the sending program's and the servers' headers.
void MessageSizeTest::estimateCoversTheDraft()
{
    QFETCH(QString, subject);
    QFETCH(QString, to);
    QFETCH(QString, body);
    QFETCH(int, attachmentBytes);

    TestServices services;
    const QString attachment = services.tempPath(QStringLiteral("Files (part 2 of 3).zip"));
    writeFile(attachment, randomBytes(attachmentBytes));
    auto application = services.mail->createApplication();
    auto item = application->CreateItem(MailApplication::MailItemType);
    // The item's subject has the part suffix while texts hold the bare subject, so estimate must
    // allow for the suffix itself.
    item->setSubject(subject + QStringLiteral(" (part 2 of 3)"));
    item->setTo(to);
    item->setBody(body);
    item->Attachments().Add(attachment, MailAttachments::ByValue);
    // Writes the draft; exactly one message file must appear in the drafts folder.
    item->Display();
    const QStringList files = messageFiles(services.draftsFolder());
    QCOMPARE(files.size(), 1);
    const qint64 written = QFileInfo(files.at(0)).size();

    // Holds the bare subject, the recipients and the attachment's file name without its folder.
    const MessageSize::Texts texts{subject, body, to, QFileInfo(attachment).fileName()};
    const qint64 estimate = MessageSize::estimate(texts, attachmentBytes);
    const QString sizes = QStringLiteral("written %1, estimated %2").arg(written).arg(estimate);
    QVERIFY2(written <= estimate, qPrintable(sizes));
    QVERIFY2(estimate - written <= MessageSize::HeaderAllowance, qPrintable(sizes));
}

// Rows give a limit and the overhead of everything but the attachment; each leaves some room, so
// largest must be positive.
void MessageSizeTest::largestAttachmentFillsTheLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("overhead");
    QTest::newRow("20 MB") << qint64(20000000) << qint64(9000);
    QTest::newRow("10 MB, large body") << qint64(10000000) << qint64(1234567);
    QTest::newRow("just above the overhead") << qint64(9010) << qint64(9000);
    // Leaves 3 × 78 + 5 = 239 bytes of room beyond the overhead.
    QTest::newRow("a few lines") << qint64(9000 + 3 * 78 + 5) << qint64(9000);
}

void MessageSizeTest::largestAttachmentFillsTheLimit()
{
    QFETCH(qint64, limit);
    QFETCH(qint64, overhead);
    // The two checks below make largest the exact maximum: it fits, and one byte more does not.
    const qint64 largest = MessageSize::largestAttachment(limit, overhead);
    QVERIFY(largest > 0);
    QVERIFY(overhead + MessageSize::base64Size(largest) <= limit);
    QVERIFY(overhead + MessageSize::base64Size(largest + 1) > limit);
}

// An overhead equal to or above the limit leaves 0, not a negative size.
void MessageSizeTest::overheadAtTheLimitLeavesNothing()
{
    QCOMPARE(MessageSize::largestAttachment(9000, 9000), qint64(0));
    QCOMPARE(MessageSize::largestAttachment(100, 9000), qint64(0));
}

// The same string is fed to both settings. messageLimitBytes reads megabytes of 1,000,000 bytes,
// while confirmAbove reads a whole count; 20 MB and 20 are the defaults.
void MessageSizeTest::limitSettings_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("limitBytes");
    QTest::addColumn<int>("confirmAbove");
    // Whether each setting understands the value; one that does not counts as the default.
    QTest::addColumn<bool>("limitUnderstood");
    QTest::addColumn<bool>("confirmUnderstood");
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    constexpr int LargestCount = std::numeric_limits<int>::max();
    // An empty value counts as understood and gives the defaults.
    QTest::newRow("not set") << "" << qint64(20000000) << 20 << true << true;
    QTest::newRow("zero turns both off") << "0" << qint64(0) << 0 << true << true;
    QTest::newRow("whole number") << "10" << qint64(10000000) << 10 << true << true;
    QTest::newRow("spaces around") << " 7 " << qint64(7000000) << 7 << true << true;
    // 2.5 MB is 2,500,000 bytes; the count takes no fraction, so it falls back to 20.
    QTest::newRow("decimal") << "2.5" << qint64(2500000) << 20 << true << false;
    QTest::newRow("negative") << "-3" << qint64(20000000) << 20 << false << false;
    QTest::newRow("text") << "lots" << qint64(20000000) << 20 << false << false;
    QTest::newRow("unit given") << "25MB" << qint64(20000000) << 20 << false << false;
    QTest::newRow("decimal comma") << "1,5" << qint64(20000000) << 20 << false << false;
    // 0.0000001 MB is 0.1 byte, below one byte, so the limit rejects it.
    QTest::newRow("too small to mean a byte")
        << "0.0000001" << qint64(20000000) << 20 << false << false;
    // 2e9 × 1,000,000 = 2,000,000,000,000,000 bytes, still within qint64.
    QTest::newRow("large in exponent form")
        << "2e9" << qint64(2000000000000000) << 20 << true << false;
    // 1e18 × 1,000,000 exceeds the qint64 maximum of about 9.2e18, so the byte count is clamped to
    // Largest.
    QTest::newRow("too large to count") << "1e18" << Largest << 20 << true << false;
    QTest::newRow("infinite") << "inf" << Largest << 20 << true << false;
    QTest::newRow("not a number") << "nan" << qint64(20000000) << 20 << false << false;
    // 99,999,999,999 MB is 99,999,999,999,000,000 bytes, within qint64, while the count exceeds
    // int and clamps to LargestCount.
    QTest::newRow("count beyond int")
        << "99999999999" << qint64(99999999999000000) << LargestCount << true << true;
    // Beyond every integer type, both values clamp to their largest and still count as understood.
    QTest::newRow("count beyond any integer")
        << "99999999999999999999999" << Largest << LargestCount << true << true;
}

void MessageSizeTest::limitSettings()
{
    QFETCH(QString, value);
    QFETCH(qint64, limitBytes);
    QFETCH(int, confirmAbove);
    QFETCH(bool, limitUnderstood);
    QFETCH(bool, confirmUnderstood);
    // The flag starts opposite to the expected answer, so the comparison proves the function set
    // it.
    bool understood = !limitUnderstood;
    QCOMPARE(MailSettings::messageLimitBytes(value, &understood), limitBytes);
    QCOMPARE(understood, limitUnderstood);
    understood = !confirmUnderstood;
    QCOMPARE(MailSettings::confirmAbove(value, &understood), confirmAbove);
    QCOMPARE(understood, confirmUnderstood);
}

void MessageSizeTest::sizesInWords_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("words");
    QTest::newRow("bytes, never 0 KB") << qint64(100) << "100 bytes";
    QTest::newRow("one byte") << qint64(1) << "1 byte";
    QTest::newRow("kilobytes") << qint64(50000) << "50 KB";
    // 999,400 bytes is 999.4 KB, shown as 999 KB; the next row's 999,600 rounds to 1000 KB and
    // must be shown as 1 MB instead.
    QTest::newRow("just under a megabyte") << qint64(999400) << "999 KB";
    QTest::newRow("rounds up to a megabyte") << qint64(999600) << "1 MB";
    QTest::newRow("whole megabytes") << qint64(20000000) << "20 MB";
    // 31,449,999 bytes is 31.449999 MB, which must give 31.4, not 31.5.
    QTest::newRow("tenths") << qint64(31449999) << "31.4 MB";
}

void MessageSizeTest::sizesInWords()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, words);
    QCOMPARE(MailSettings::megabytes(bytes), words);
}

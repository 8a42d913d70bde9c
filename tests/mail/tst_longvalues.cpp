/*
 * Checks values too long for a command line. A 300 KB body reaches Thunderbird and KMail whole
 * through a file. Evolution's refusal names a limit exact to one character and points to the
 * settings file. An address longer than one argument makes Display() throw a Failure that ends
 * with the system's reason.
 */
#include "failure.h"
#include "mailprogram.h"
#include "standinclient.h"
#include "tst_mail.h"

#include <QTest>

namespace {
// Non-ASCII letters, both kinds of quote, a comma and an equals sign must arrive unchanged, as
// checked at the end of longBodyArrivesWhole.
const QString Subject = QStringLiteral("Grüße, 'Q3' = \"files\", as promised");
} // namespace

void CommandLineLimitsTest::longBodyArrivesWhole_data()
{
    QTest::addColumn<QString>("client");
    QTest::newRow("thunderbird") << "thunderbird";
    QTest::newRow("kmail") << "kmail";
}

void CommandLineLimitsTest::longBodyArrivesWhole()
{
    QFETCH(QString, client);
    ClientFixture f(client);
    QString body;
    // Lines are added until the UTF-8 size reaches 300 KB. Each line holds multi-byte characters,
    // quotes, an ampersand and percent signs, and is numbered with the body's length so far, so no
    // two lines are alike.
    while (body.toUtf8().size() < 300 * 1024)
        body += QStringLiteral("Zeile %1: Grüße, 'q' = \"z\" & 100%% ✓\n").arg(body.size());

    // No refusal means the program is expected to take the body whole.
    QCOMPARE(f.services.mail->refusal(Subject, {"ann@example.org"}, body), std::nullopt);
    const Received received =
        receivedBy(client, composeThrough(f.services, f.path, Subject,
                                          QStringLiteral("ann@example.org"), body));
    QVERIFY(received.bodyFromFile);
    QCOMPARE(received.body.size(), body.size());
    QCOMPARE(received.body, body);
    QCOMPARE(received.subject, Subject);
}

void CommandLineLimitsTest::longBodyRefusedWhereNoFileIsRead()
{
    ClientFixture f(QStringLiteral("evolution"));
    // 300 * 1024 = 307200 characters, the number the refusal text must state.
    const QString body = QString(300 * 1024, QLatin1Char('x'));

    const auto refusal = f.services.mail->refusal("s", {"ann@example.org"}, body);
    QVERIFY(refusal.has_value());
    QVERIFY2(refusal->startsWith("The message body is 307200 characters long, but Evolution can "
                                 "take at most 13"),
             qPrintable(*refusal));
    QVERIFY2(refusal->contains("[Mail] of the settings file " + f.services.settingsFile()),
             qPrintable(*refusal));
    // The limit it names is the real one: that many characters go, one more does not.
    const qsizetype allowed =
        refusal->section(QLatin1String("at most "), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
    QVERIFY(!f.services.mail->refusal("s", {"ann@example.org"}, body.left(allowed)).has_value());
    QVERIFY(f.services.mail->refusal("s", {"ann@example.org"}, body.left(allowed + 1)).has_value());
}

void CommandLineLimitsTest::processThatCannotStartSaysWhy()
{
    ClientFixture f(QStringLiteral("kmail"));
    // One address longer than the system takes in one argument.
    const QString to = QString(200 * 1024, QLatin1Char('a')) + QStringLiteral("@x.example");
    const QString archive = f.services.tempPath(QStringLiteral("Files.zip"));
    writeFile(archive, ArchiveContent);
    // The item is built straight from the application, with a real archive attached, so that
    // Display() goes as far as starting kmail.
    auto item = f.services.mail->createApplication()->CreateItem(MailApplication::MailItemType);
    item->setTo(to);
    item->Attachments().Add(archive, MailAttachments::ByValue);
    try {
        item->Display();
        QFAIL("the start did not fail");
    } catch (const Failure& failure) {
        QVERIFY2(
            failure.description().endsWith("kmail could not be started: Argument list too long"),
            qPrintable(failure.description()));
    }
}

/*
 * Checks that one To entry holding several addresses reaches each client in a form that Python's
 * email.utils.getaddresses reads as the expected (name, address) pairs. For the drafts client, the
 * written message file's own parsed address list is compared instead. That check also turns
 * domains into their ASCII form, requires no parse defects and requires no Bcc header. For the
 * other clients, the recorded arguments go through receivedBy and then through Python.
 */
#include "standinclient.h"
#include "tst_mail.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUrl>

namespace {
// The (name, address) pairs that Python's email.utils.getaddresses reads from the texts.
QStringList getaddresses(const QStringList& texts)
{
    // Runs python3 with the texts as sys.argv[1:] and prints one "name <address>" line per pair.
    // An address with no name prints as " <address>", which is why many expected rows start with a
    // space. If python3 fails to start or runs past 30 s, the output is empty and the comparison
    // fails.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{"-c", "import sys\nfrom email.utils import getaddresses\n"
                                   "for name, address in getaddresses(sys.argv[1:]):\n"
                                   "    print(name + ' <' + address + '>')\n"} +
                     texts);
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

void AddressListTest::severalAddressesInOneEntry_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("expected"); // "name <address>" as getaddresses reads them

    // Each entry pairs with the expected list at the same index, so both lists must keep the same
    // length and order.
    const QList<std::pair<const char*, QString>> entries = {
        {"semicolon", "a@x.example; b@x.example"},
        {"comma", "a@x.example, b@x.example"},
        {"names", "\"Smith, Jo\" <jo@x.example>; Bo Ek <bo@x.example>;"},
        {"unquoted comma in a name", "Smith, Jo <jo@x.example>,b@x.example"},
        {"line break in a name", "a@x.example, \"Bo\r\nBcc: evil@x.example\" <bo@x.example>"},
        {"non-ASCII", "Jörg Ü <jörg@x.example>; b@bücher.example"},
    };
    // In the line-break row, the CR LF inside the quoted name reads back as two spaces in the
    // name, so no separate Bcc address appears.
    const QList<QStringList> expected = {
        {" <a@x.example>", " <b@x.example>"},
        {" <a@x.example>", " <b@x.example>"},
        {"Smith, Jo <jo@x.example>", "Bo Ek <bo@x.example>"},
        {"Smith, Jo <jo@x.example>", " <b@x.example>"},
        {" <a@x.example>", "Bo  Bcc: evil@x.example <bo@x.example>"},
        {"Jörg Ü <jörg@x.example>", " <b@bücher.example>"},
    };
    // Each of the six entries runs for each of the four clients, giving 24 rows named "client,
    // entry".
    for (const QString client : {"drafts", "thunderbird", "evolution", "kmail"}) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            QTest::addRow("%s, %s", qPrintable(client), entries[i].first)
                << client << entries[i].second << expected[i];
    }
}

void AddressListTest::severalAddressesInOneEntry()
{
    QFETCH(QString, client);
    QFETCH(QString, entry);
    QFETCH(QStringList, expected);
    ClientFixture f(client);
    // The drafts client is composed without waiting for a recorded command line, and its single
    // message file is read instead.
    if (client == "drafts") {
        composeThrough(f.services, f.path, "s", entry, "b", false);
        const QStringList files = messageFiles(f.services.draftsFolder());
        QCOMPARE(files.size(), 1);
        const QJsonObject message = readMessages(files).at(0).toObject();
        QStringList read;
        for (const QJsonValue& address : message["toGetaddresses"].toArray())
            read << address.toString();
        // The file carries each domain in its ASCII (IDNA) form.
        for (QString& mailbox : expected) {
            const qsizetype at = mailbox.lastIndexOf('@');
            mailbox = mailbox.left(at + 1) +
                      QString::fromLatin1(QUrl::toAce(mailbox.mid(at + 1).chopped(1))) + '>';
        }
        QCOMPARE(read, expected);
        QCOMPARE(message["defects"].toInt(), 0);
        QVERIFY(!message["headerNames"].toArray().contains("Bcc"));
        return;
    }
    const Received received =
        receivedBy(client, composeThrough(f.services, f.path, "s", entry, "b"));
    // received.to may hold one text or several, depending on how the client passes recipients.
    // getaddresses reads all of them together.
    QCOMPARE(getaddresses(received.to), expected);
}

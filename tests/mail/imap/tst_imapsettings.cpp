/*
 * Checks three parts of the IMAP setup. The first is reading server settings through a key lookup,
 * where host, port, security and pinned fingerprint are accepted or refused with a message. The
 * second is encoding folder names to and from modified UTF-7. The third is StoredBodies, which
 * turns an APPEND reply into a URL for a stored body and can forget it again.
 */
#include "imap/imapsettings.h"
#include "imap/mailboxname.h"
#include "imap/storedbodies.h"
#include "tst_imap.h"

#include <QHash>
#include <QTest>

void ImapSettingsTest::settingsAreRead_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("security");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("host"); // "" when refused
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("problem"); // part of the message when refused
    // The pin is 32 two-digit groups joined by colons, matching the 32-byte fingerprint checked at
    // the end of settingsAreRead.
    const QString pin = "SHA256:" + QString("ab:").repeated(31) + "ab";
    // An empty security value gives port 993, the same as "tls"; STARTTLS gives 143.
    QTest::newRow("host") << "imap.example.com"
                          << ""
                          << ""
                          << "imap.example.com" << 993 << "";
    QTest::newRow("starttls") << "imap.example.com"
                              << "STARTTLS"
                              << ""
                              << "imap.example.com" << 143 << "";
    QTest::newRow("host:port") << "mail.example.com:10993"
                               << "tls"
                               << ""
                               << "mail.example.com" << 10993 << "";
    // The brackets round the IPv6 address are removed from the host, and the port after them is
    // kept.
    QTest::newRow("IPv6 with port") << "[::1]:1993"
                                    << "tls"
                                    << ""
                                    << "::1" << 1993 << "";
    QTest::newRow("pin with colons") << "h.example"
                                     << "tls" << pin << "h.example" << 993 << "";
    QTest::newRow("empty server") << ""
                                  << "tls"
                                  << ""
                                  << "" << 0 << "No IMAP server is set";
    QTest::newRow("url, not a name") << "imaps://imap.example.com/"
                                     << "tls"
                                     << ""
                                     << "" << 0 << "is not a server name";
    // 70000 is above 65535, the largest TCP port.
    QTest::newRow("port out of range") << "imap.example.com:70000"
                                       << "tls"
                                       << ""
                                       << "" << 0 << "which does not exist";
    // "plain" is refused outright, so no settings come back at all.
    QTest::newRow("plain text") << "imap.example.com"
                                << "plain"
                                << ""
                                << "" << 0 << "never sends a password unencrypted";
    // This pin has too few bytes to be a 32-byte fingerprint, so it is refused.
    QTest::newRow("pin too short") << "imap.example.com"
                                   << "tls"
                                   << "SHA256:abcd"
                                   << "" << 0 << "is not a certificate fingerprint";
}

void ImapSettingsTest::settingsAreRead()
{
    QFETCH(QString, server);
    QFETCH(QString, security);
    QFETCH(QString, pin);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, problem);
    const QHash<QString, QString> values{{ImapSettings::ServerKey, server},
                                         {ImapSettings::UserKey, "ann@example.com"},
                                         {ImapSettings::SecurityKey, security},
                                         {ImapSettings::TrustedCertificateKey, pin}};
    // The lambda answers each key from values and returns the fallback for any key it lacks; the
    // path is expected to appear in every problem message.
    const ParsedImapSettings parsed = ImapSettings::read(
        [&](const QString& key, const QString& fallback) { return values.value(key, fallback); },
        "/home/ann/.config/Quorvane/Quorvane.conf");
    if (host.isEmpty()) {
        QVERIFY(!parsed.settings);
        QVERIFY2(parsed.problem.contains(problem), qPrintable(parsed.problem));
        QVERIFY2(parsed.problem.contains("/home/ann/.config/Quorvane/Quorvane.conf"),
                 qPrintable(parsed.problem));
        return;
    }
    QVERIFY2(parsed.settings, qPrintable(parsed.problem));
    QCOMPARE(parsed.settings->host, host);
    QCOMPARE(int(parsed.settings->port), port);
    // A given pin is held as 32 raw bytes, one per colon-separated group; with no pin the
    // fingerprint is empty.
    QCOMPARE(parsed.settings->trustedFingerprint.size(), pin.isEmpty() ? 0 : 32);
}

void ImapSettingsTest::folderNamesInModifiedUtf7_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("ASCII") << "Drafts" << QByteArray("Drafts");
    // A bare ampersand is written as "&-" in modified UTF-7.
    QTest::newRow("ampersand") << "Tom & Jerry" << QByteArray("Tom &- Jerry");
    // Runs of non-ASCII characters are written in modified base64 between & and -.
    QTest::newRow("umlaut") << "Entwürfe" << QByteArray("Entw&APw-rfe");
    QTest::newRow("Japanese") << "下書き" << QByteArray("&Tgtm+DBN-");
}

void ImapSettingsTest::folderNamesInModifiedUtf7()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, encoded);
    QCOMPARE(MailboxName::encode(name), encoded);
    // Both directions are checked, so for every row encode and decode stay inverses of each other.
    QCOMPARE(MailboxName::decode(encoded), name);
}

void ImapSettingsTest::storedBodyUrls_data()
{
    QTest::addColumn<QByteArray>("folder"); // as the server lists it
    QTest::addColumn<QByteArray>("reply");  // the APPEND's
    QTest::addColumn<QByteArray>("url");    // empty: none
    // The URL is built from the folder, the UIDVALIDITY and UID taken from APPENDUID, and
    // SECTION=TEXT.
    QTest::newRow("Drafts") << QByteArray("Drafts")
                            << QByteArray("[APPENDUID 3857529045 8] Append completed.")
                            << QByteArray("/Drafts;UIDVALIDITY=3857529045/;UID=8/;SECTION=TEXT");
    // The folder name is decoded from modified UTF-7, written as UTF-8 and percent-escaped,
    // including space and ';'. APPENDUID is found whatever its letter case.
    QTest::newRow("escaped, in UTF-8")
        << QByteArray("Mes brouillons;&AOk-t&AOk-") << QByteArray("[appenduid 1 2] OK")
        << QByteArray("/Mes%20brouillons%3B%C3%A9t%C3%A9;UIDVALIDITY=1/;UID=2/;SECTION=TEXT");
    // The hierarchy separator '/' and the decoded '&' are left unescaped in the path.
    QTest::newRow("below INBOX") << QByteArray("INBOX/Tom &- Jerry")
                                 << QByteArray("[APPENDUID 7 70] Append completed.")
                                 << QByteArray("/INBOX/Tom%20&%20Jerry;UIDVALIDITY=7/;UID=70/"
                                               ";SECTION=TEXT");
    // Without an APPENDUID code in the reply, no URL is known.
    QTest::newRow("server without UIDPLUS")
        << QByteArray("Drafts") << QByteArray("Append completed.") << QByteArray();
}

void ImapSettingsTest::storedBodyUrls()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, url);
    StoredBodies stored(folder);
    // A body is matched by its parts and its files, so a body that differs only in files gets no
    // URL.
    const DraftStream::Body body{{"--b\r\n", "\r\n--b--\r\n"}, {"/tmp/encoded"}};
    stored.remember(body, reply);
    QCOMPARE(stored.urlFor(body).value_or(QByteArray()), url);
    DraftStream::Body other = body;
    other.files = QStringList{"/tmp/other"};
    QVERIFY(!stored.urlFor(other));
    // After forget, the body no longer has a URL.
    stored.forget(body);
    QVERIFY(!stored.urlFor(body));
}

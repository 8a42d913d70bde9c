/*
 * Tests of the imap backend when the keyring cannot keep the password: a locked keyring whose
 * unlock prompt goes unanswered, and a keyring that does not answer at all. Each test starts a
 * Dovecot server, opens an ImapWindow on its TLS port with two recipients, scripts the dialogs it
 * expects, clicks, and then checks which dialogs were shown, how many logins the server saw and
 * what the keyring holds.
 */
#include "imap/keyring.h"
#include "imapwindow.h"
#include "secretsearch.h"
#include "tst_imap.h"

#include <QScopeGuard>
#include <QTest>

void ImapTest::lockedKeyringSaysThePasswordWasNotRemembered()
{
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    // The keyring is locked, and its prompt to unlock it goes unanswered (no one is at
    // this desktop to answer it).
    QVERIFY(lockKeyring());
    // The guard unlocks the keyring even when a failed QVERIFY returns early, so later tests find
    // it unlocked.
    const auto unlock = qScopeGuard([] { QVERIFY(unlockKeyring()); });
    ImapWindow w(server.tlsPort(), Security::Tls, {"bob@example.org", "carol@example.net"});
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    // The expected message is left empty; its text varies inside the parentheses, so it is checked
    // below by its start and end.
    w.services.dialogs.expectMessage({});
    w.services.dialogs.expectMessage(where(2, server.tlsPort()));
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
    // Index 1 is that message, shown after the password box at index 0.
    const QString said = w.services.dialogs.shown().at(1).text;
    QVERIFY2(said.startsWith(QStringLiteral("The password for ann@example.com on localhost:%1 was "
                                            "not remembered: the keyring did not take it (")
                                 .arg(server.tlsPort())),
             qPrintable(said));
    QVERIFY2(said.endsWith("asks for it again next time."), qPrintable(said));

    // Said once a run, and true: the next run asks again.
    w.services.dialogs.reset();
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, false);
    w.services.dialogs.expectMessage(where(2, server.tlsPort()));
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
}

void ImapTest::keyringThatDoesNotAnswer_data()
{
    QTest::addColumn<bool>("closeWhileWaiting");
    QTest::newRow("Close, Yes while it waits") << true;
    QTest::newRow("no answer within the limit") << false;
}

void ImapTest::keyringThatDoesNotAnswer()
{
    QFETCH(bool, closeWhileWaiting);
    DovecotServer server(*m_certificates, {});
    QVERIFY2(server.isRunning(), qPrintable(server.startError()));
    ImapWindow w(server.tlsPort(), Security::Tls, {"bob@example.org", "carol@example.net"});
    // One minute leaves time for the close to come first; one second matches the limit named in
    // the expected prompt.
    w.services.mail->setKeyringLimit(closeWhileWaiting ? std::chrono::minutes(1)
                                                       : std::chrono::seconds(1));
    ScriptedDialogs& dialogs = w.services.dialogs;
    SilentKeyring silent;
    QVERIFY(silent.isSilent());
    // The count of imap-login entries before the click lets the close case show that no new
    // connection was made.
    const qsizetype connections = server.log().count("imap-login");
    std::optional<CloseWhileKeyringWaits> close;
    if (closeWhileWaiting) {
        close.emplace(w, silent);
    } else {
        dialogs.expectPassword("The keyring did not answer within 1 second, so the password is "
                               "kept only until this run ends.",
                               DovecotServer::Password, true);
        dialogs.expectMessage(where(2, server.tlsPort()));
    }
    w.click();
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
    if (close)
        QTRY_VERIFY_WITH_TIMEOUT(close->keyringWentOn(), 10000);
    // The silent keyring is released only after the run has been checked, so a run that waited on
    // it would not have finished.
    silent.goOn();
    QVERIFY(w.leftBehind().isEmpty());
    if (closeWhileWaiting) {
        QVERIFY(close->closed());
        QVERIFY2(!close->waitedOnAfterClose(), "the run waited for the keyring after the close");
        // Nothing started after the close: no password box, no connection.
        QCOMPARE(server.log().count("imap-login"), connections);
        return;
    }
    // Offered no place to keep it, and kept nowhere.
    QVERIFY(dialogs.shown().at(0).defaultAnswer.isEmpty());
    // Logins can be logged after the click returns, so this polls for up to 15 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(server.logins(), 1, 15000);
    QVERIFY(!Keyring()
                 .read(QStringLiteral("imap:%1@localhost:%2")
                           .arg(DovecotServer::User)
                           .arg(server.tlsPort()))
                 .password);
}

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
    const auto unlock = qScopeGuard([] { QVERIFY(unlockKeyring()); });
    ImapWindow w(server.tlsPort(), Security::Tls, {"bob@example.org", "carol@example.net"});
    w.services.dialogs.expectPassword("Password for", DovecotServer::Password, true);
    w.services.dialogs.expectMessage({});
    w.services.dialogs.expectMessage(where(2, server.tlsPort()));
    w.click();
    QVERIFY2(w.services.dialogs.allShown(), qPrintable(w.services.dialogs.pendingDescription()));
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

/*
 * Checks the start-up check in both outcomes. With a scripted component reporting itself
 * unavailable, it must show that component's reason and the closing sentence, then end once. With
 * the real drafts component, it must show nothing, not end, and write no draft.
 */
#include "mailfixture.h"
#include "outlookcheck.h"
#include "testservices.h"
#include "tst_mail.h"

#include <QTest>

void OutlookCheckTest::adviceAndEndWhenNothingCanBeDriven()
{
    TestServices services;
    ScriptedMailComponent mail;
    mail.available = false;
    services.services().mail = &mail;
    // The component's own reason, then that the program ends.
    services.dialogs.expectMessage("No mail program\r\n\r\n"
                                   "Parcelwick closes now; start it again once this is set right.");

    QVERIFY(!CheckOutlookInstance(services.services()));

    QVERIFY2(services.dialogs.allShown(), qPrintable(services.dialogs.pendingDescription()));
    QCOMPARE(services.lifetime.endCalls, 1);
}

void OutlookCheckTest::nothingShownWhenAvailable()
{
    TestServices services; // the real component, writing drafts
    QVERIFY(!CheckOutlookInstance(services.services()));
    QVERIFY(services.dialogs.shown().isEmpty());
    QCOMPARE(services.lifetime.endCalls, 0);
    QVERIFY(messageFiles(services.draftsFolder()).isEmpty());
}

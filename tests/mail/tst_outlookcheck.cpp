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
    services.dialogs.expectMessage(
        "Error 6631. A normal instance of Outlook could not be created.\r\n\r\n"
        "1. Please make sure Outlook is installed on this computer.\r\n\r\n"
        "2. Please make sure that you have properly configured Outlook such that the 'Getting "
        "Started' wizard does not show.\r\n\r\n"
        "3. Please open Outlook normally and make sure a clean inbox opens immediately without "
        "any interrupting window (popups, messages).\r\n\r\n"
        "Please email a screenshot of this message to support@parcelwick.example if you have "
        "done all of above and are still having problems.");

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

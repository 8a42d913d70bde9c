/*
 * Checks the recipient list's button handlers against a real Form1 and scripted services. Each
 * test fills listView2, calls one handler with TestServices' services, and then compares the
 * list's texts and the boxes that were shown. Button 6 asks once through an input box and appends
 * the answer as one untouched entry unless it is empty. Button 7 appends the support and sales
 * addresses without any box. Button 3 empties the list without any box.
 */
#include "form1.h"
#include "listview.h"
#include "product.h"
#include "recipienthandlers.h"
#include "testservices.h"
#include "tst_recipients.h"

#include <QTest>

namespace {
// This must equal the input box's text exactly, because a non-empty expected text that differs
// fails the test.
const QString Prompt = QStringLiteral("Enter email addresses to add: ");
}

void RecipientCommandsTest::addOneAddress_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("after");

    // The scripted box returns this string, so one empty answer covers both Cancel and an empty
    // entry.
    QTest::newRow("Cancel or empty answer adds nothing")
        << QStringList{"a@x.example"} << "" << QStringList{"a@x.example"};
    QTest::newRow("appended at the end")
        << QStringList{"a@x.example"} << "b@x.example" << QStringList{"a@x.example", "b@x.example"};
    // The answer is neither trimmed nor split, so blanks alone become an entry of their own.
    QTest::newRow("blanks only are one entry") << QStringList{} << "   " << QStringList{"   "};
    QTest::newRow("two addresses stay one entry") << QStringList{} << " a@x.example; b@x.example "
                                                  << QStringList{" a@x.example; b@x.example "};
    // No duplicate check is made: the same address is listed twice.
    QTest::newRow("a listed address is added again")
        << QStringList{"a@x.example"} << "a@x.example" << QStringList{"a@x.example", "a@x.example"};
}

void RecipientCommandsTest::addOneAddress()
{
    QFETCH(QStringList, before);
    QFETCH(QString, answer);
    QFETCH(QStringList, after);

    TestServices ts;
    Form1 form;
    for (const QString& entry : before)
        form.listView2()->append(entry);
    // Queued before the handler runs, because the scripted dialogs hand out answers in the order
    // they were expected.
    ts.dialogs.expectInput(Prompt, answer);

    PushButton6_Click(form, ts.services());

    // This proves the box was really asked, and on failure it names any box still waiting.
    QVERIFY2(ts.dialogs.allShown(), qPrintable(ts.dialogs.pendingDescription()));
    QCOMPARE(ts.dialogs.shown().size(), 1);
    // The box opens with no default answer.
    QCOMPARE(ts.dialogs.shown().first().defaultAnswer, QString());
    QCOMPARE(form.listView2()->texts(), after);
}

void RecipientCommandsTest::samplesAppendThePairEachTime()
{
    TestServices ts;
    Form1 form;
    form.listView2()->append("mine@x.example");

    // Called twice to show that the pair is appended each time, after the existing entry, rather
    // than replacing the list or being skipped as duplicates.
    PushButton7_Click(form, ts.services());
    PushButton7_Click(form, ts.services());

    QCOMPARE(form.listView2()->texts(),
             QStringList({"mine@x.example", Product::SupportAddress, Product::SalesAddress,
                          Product::SupportAddress, Product::SalesAddress}));
    QVERIFY(ts.dialogs.shown().isEmpty());
}

void RecipientCommandsTest::clearEmptiesEvenWhileBusy()
{
    TestServices ts;
    Form1 form;
    form.listView2()->append("a@x.example");
    form.listView2()->append("b@x.example");
    // An hourglass pointer stands for a busy form; the clear must still happen and leave the
    // pointer as it was.
    form.setMousePointer(Form1::Hourglass);

    PushButton3_Click(form, ts.services());

    QCOMPARE(form.listView2()->count(), 0);
    QCOMPARE(form.mousePointer(), int(Form1::Hourglass));
    QVERIFY(ts.dialogs.shown().isEmpty());
}

void RecipientCommandsTest::clearOnEmptyListShowsNothing()
{
    TestServices ts;
    Form1 form;
    // Clearing an already empty list is not reported with a box.
    PushButton3_Click(form, ts.services());
    QCOMPARE(form.listView2()->count(), 0);
    QVERIFY(ts.dialogs.shown().isEmpty());
}

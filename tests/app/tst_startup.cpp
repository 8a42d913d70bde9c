/*
 * Tests the main window's start-up and shutdown against test services that hold a real settings
 * file. Each test builds a Form1 through the Started helper, which connects its handlers and runs
 * Form_Load, and then inspects the widgets or the stored values. Saves are deferred through
 * PendingSaves, so tests that check the file first wait for its written signal, or until no save
 * is pending, and reopen the settings before reading. Recipients are stored as one string with
 * |MySeparator| after each entry, and several rows pin down how that string is split on load and
 * rebuilt on close.
 */
#include "form1.h"
#include "listview.h"
#include "pendingsaves.h"
#include "startup.h"
#include "testservices.h"
#include "tst_app.h"
#include "wiring.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {
// A window wired to its handlers, over a real settings file.
struct Started
{
    // Handlers are connected first and the form is loaded second; both happen before the test body
    // sees the form.
    explicit Started(TestServices& t) : services(t)
    {
        ConnectHandlers(form, services.services());
        Form_Load(form, services.services());
    }
    // A reference: the TestServices belongs to the test and must outlive this object.
    TestServices& services;
    Form1 form;
};
} // namespace

void StartupTest::firstStartStoresDefaults()
{
    TestServices t;
    Started started(t);
    QCOMPARE(started.form.windowTitle(), QString("Parcelwick"));
    QCOMPARE(started.form.listView1()->count(), 0);
    QCOMPARE(started.form.listView2()->count(), 0);
    QCOMPARE(started.form.listView1()->headerItem()->text(0), QString("File(s)"));
    QCOMPARE(started.form.listView2()->headerItem()->text(0), QString("Email(s)"));
    QCOMPARE(started.form.listView1()->columnWidth(0), 467);
    QCOMPARE(started.form.listView2()->columnWidth(0), 433);
    QCOMPARE(started.form.text2()->text(), QString("My Subject"));
    QCOMPARE(started.form.text3()->toPlainText(), QString("My Message Body"));
    QCOMPARE(t.dialogs.applicationTitle(), QString("Parcelwick"));

    // The defaults are on disk a moment later, for the next start.
    QSignalSpy written(t.pendingSaves.get(), &PendingSaves::written);
    // The defaults are saved a moment after loading, not during it; waiting up to two seconds for
    // written keeps the test from reading the file too early.
    QVERIFY(written.wait(2000));
    t.reopenSettings();
    QCOMPARE(t.store->read("Parcelwick", "Subject", "absent"), QString("My Subject"));
    QCOMPARE(t.store->read("Parcelwick", "Body", "absent"), QString("My Message Body"));
    // With no recipients, no Emails key is stored at all, so the fallback comes back.
    QCOMPARE(t.store->read("Parcelwick", "Emails", "absent"), QString("absent"));
    QVERIFY(t.dialogs.shown().isEmpty());
}

// The stored string is split on the exact, case-sensitive |MySeparator|; empty pieces are dropped,
// a missing final separator is tolerated, and blanks inside a piece are kept.
void StartupTest::restoresRecipients_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("restored");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("empty piece dropped") << "a@x.org|MySeparator||MySeparator|b@y.org|MySeparator|"
                                         << QStringList{"a@x.org", "b@y.org"};
    QTest::newRow("no final separator")
        << "a@x.org|MySeparator|b@y.org" << QStringList{"a@x.org", "b@y.org"};
    QTest::newRow("case-sensitive separator")
        << "a|myseparator|b|MySeparator|" << QStringList{"a|myseparator|b"};
    QTest::newRow("blanks kept") << " a b |MySeparator|" << QStringList{" a b "};
    QTest::newRow("separator only") << "|MySeparator|" << QStringList();
}

void StartupTest::restoresRecipients()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, restored);
    TestServices t;
    // Written before Started, so Form_Load finds it.
    t.store->write("Parcelwick", "Emails", stored);
    Started started(t);
    QCOMPARE(started.form.listView2()->texts(), restored);
}

void StartupTest::closingSavesRecipients_data()
{
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QStringList>("nextStart");
    QTest::newRow("two") << QStringList{"A", "B"} << "A|MySeparator|B|MySeparator|"
                         << QStringList{"A", "B"};
    QTest::newRow("emptied list") << QStringList() << "" << QStringList();
    // An entry holding the separator is saved as it stands, so at the next start it comes back as
    // two entries.
    QTest::newRow("text holding the separator")
        << QStringList{"a|MySeparator|b"} << "a|MySeparator|b|MySeparator|"
        << QStringList{"a", "b"};
    QTest::newRow("non-ASCII and quotes") << QStringList{QString::fromUtf8("Zoë \"Z\" <z@ö.de>")}
                                          << QString::fromUtf8("Zoë \"Z\" <z@ö.de>|MySeparator|")
                                          << QStringList{QString::fromUtf8("Zoë \"Z\" <z@ö.de>")};
}

void StartupTest::closingSavesRecipients()
{
    QFETCH(QStringList, recipients);
    QFETCH(QString, saved);
    QFETCH(QStringList, nextStart);
    TestServices t;
    // An old value is stored first, so the test shows that closing replaces it, with an empty
    // string when the list was emptied.
    t.store->write("Parcelwick", "Emails", "old|MySeparator|");
    {
        Started started(t);
        started.form.listView2()->clear();
        for (const QString& r : recipients)
            started.form.listView2()->append(r);
        started.form.show();
        // close returns true only if the window accepted closing; the end-of-program handling must
        // then have run exactly once.
        QVERIFY(started.form.close());
        QCOMPARE(t.lifetime.endCalls, 1);
    }
    t.reopenSettings();
    QCOMPARE(t.store->read("Parcelwick", "Emails", "absent"), saved);
    Started again(t);
    QCOMPARE(again.form.listView2()->texts(), nextStart);
}

void StartupTest::everyChangeIsSaved()
{
    TestServices t;
    Started started(t);
    QSignalSpy written(t.pendingSaves.get(), &PendingSaves::written);
    QTest::keyClicks(started.form.text2(), "Hi");
    started.form.text3()->setPlainText("one\ntwo");
    QTest::keyClick(started.form.text3(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(started.form.text3(), Qt::Key_Return);
    // Polls until no save is pending and at least one written signal has come, because typing
    // schedules saves instead of writing at once.
    QTRY_VERIFY(!t.pendingSaves->isPending() && !written.isEmpty());
    t.reopenSettings();
    // keyClicks types after the default subject, giving My SubjectHi; Ctrl+End then Return added a
    // line break at the end of the body.
    QCOMPARE(t.store->read("Parcelwick", "Subject", ""), QString("My SubjectHi"));
    QCOMPARE(t.store->read("Parcelwick", "Body", ""), QString("one\ntwo\n"));
}

void StartupTest::failingStepIsReportedAndStartupGoesOn()
{
    TestServices t;
    // A damaged cursor file: loading it fails at line 108, the rest of start-up runs.
    QFile cursor(t.appFolder() + "/HAND-M.CUR");
    QVERIFY(cursor.open(QIODevice::WriteOnly));
    cursor.write("not a cursor");
    cursor.close();
    t.store->write("Parcelwick", "Emails", "a@x.org|MySeparator|");

    // The scripted dialogs are told to expect one application error box; allShown then checks that
    // it came up.
    t.dialogs.expectApplicationError();
    Started started(t);
    QVERIFY(t.dialogs.allShown());
    // The error text names the procedure and the place within it where loading failed.
    QVERIFY2(t.dialogs.shown().first().text.contains(
                 "\r\nin Parcelwick2021/08/31.Form1.Form_Load at line 108\r\r"),
             qPrintable(t.dialogs.shown().first().text));
    // The failed step leaves the form without a mouse icon, while the recipients and subject are
    // still loaded.
    QVERIFY(!started.form.hasMouseIcon());
    QCOMPARE(started.form.listView2()->texts(), QStringList{"a@x.org"});
    QCOMPARE(started.form.text2()->text(), QString("My Subject"));
}

void StartupTest::handCursorLoadedWhenShipped()
{
    // ShippedAppFolder gives an application folder that holds the real cursor file.
    TestServices shipped(TestServices::ShippedAppFolder);
    QVERIFY(QFile::exists(shipped.appFolder() + "/HAND-M.CUR"));
    Started withCursor(shipped);
    QVERIFY(withCursor.form.hasMouseIcon());
}

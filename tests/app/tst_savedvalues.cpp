// The subject, the body and the recipient list kept saved while the user works, on a
// real settings file read back from disk.
#include "form1.h"
#include "listview.h"
#include "pendingsaves.h"
#include "settingsstore.h"
#include "settingswording.h"
#include "startup.h"
#include "testservices.h"
#include "tst_app.h"
#include "wiring.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

namespace {
const QString Sep = QStringLiteral("|MySeparator|");

QString unsavedNotice(const QString& file, const QString& reason)
{
    return "Parcelwick cannot save its settings in " +
           SettingsWording::native().store(Settings::Section, QDir::toNativeSeparators(file)) +
           " (" + reason +
           "). What you type stays in the window while it is open, but the next start will "
           "not have it.";
}

// A window wired to its handlers over a real settings file, after start-up's own
// write of the restored values.
struct Window
{
    explicit Window(TestServices& t) : test(t)
    {
        ConnectHandlers(form, t.services());
        Form_Load(form, t.services());
        written.wait(2000);
        written.clear();
    }
    // What the settings file on disk holds now, read by a store of its own.
    QString onDisk(const QString& key) const
    {
        return SettingsStore::atFile(test.settingsFile())->read("Parcelwick", key, "(absent)");
    }
    TestServices& test;
    Form1 form;
    QSignalSpy written{test.pendingSaves.get(), &PendingSaves::written};
};
} // namespace

void SavedValuesTest::quickChangesAreWrittenTogether()
{
    TestServices t;
    Window w(t);
    QTest::keyClicks(w.form.text2(), " for May");
    w.form.text3()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.form.text3(), ", see the files.");
    t.dialogs.expectInput("Enter email addresses to add: ", "ann@x.example");
    w.form.pushButton(6)->click();

    // Nothing written yet: 25 keystrokes and one new recipient wait for one write.
    QCOMPARE(w.written.count(), 0);
    QCOMPARE(w.onDisk("Subject"), QString("My Subject"));
    QVERIFY(w.written.wait(2000));
    QCOMPARE(w.written.count(), 1);
    QCOMPARE(w.written.first().first().toStringList(), QStringList({"Subject", "Body", "Emails"}));
    QCOMPARE(w.onDisk("Subject"), QString("My Subject for May"));
    QCOMPARE(w.onDisk("Body"), QString("My Message Body, see the files."));
    QCOMPARE(w.onDisk("Emails"), "ann@x.example" + Sep);
    // Nothing more to write.
    QTest::qWait(int(PendingSaves::Interval.count()) * 2);
    QCOMPARE(w.written.count(), 1);
}

void SavedValuesTest::steadyTypingIsWrittenAlongTheWay()
{
    TestServices t;
    Window w(t);
    QElapsedTimer typing;
    typing.start();
    const QString typed = "abcdefghijklmnopqrstuvwxyz0123";
    for (const QChar c : typed) {
        QTest::keyClick(w.form.text2(), c.toLatin1());
        QTest::qWait(40);
    }
    const qint64 elapsed = typing.elapsed();
    // At most one write per interval while typing, yet written as it goes on.
    QVERIFY2(w.written.count() <= elapsed / PendingSaves::Interval.count() + 1,
             qPrintable(QString("%1 writes in %2 ms").arg(w.written.count()).arg(elapsed)));
    QVERIFY2(w.written.count() >= 2, qPrintable(QString::number(w.written.count())));
    // The last keystroke is written too, one interval after it at the latest.
    QTRY_COMPARE_WITH_TIMEOUT(w.onDisk("Subject"), "My Subject" + typed, 2000);
}

void SavedValuesTest::recipientListIsSavedAtEveryChange()
{
    TestServices t;
    t.store->write("Parcelwick", "Emails", "old@x.example" + Sep);
    Window w(t);
    QCOMPARE(w.onDisk("Emails"), "old@x.example" + Sep);

    w.form.pushButton(7)->click(); // Load Sample/Example Emails
    const QString samples = "old@x.example" + Sep + "support@parcelwick.example" + Sep +
                            "hello@parcelwick.example" + Sep;
    QTRY_COMPARE_WITH_TIMEOUT(w.onDisk("Emails"), samples, 2000);

    w.form.listView2()->remove(1);
    QTRY_COMPARE_WITH_TIMEOUT(w.onDisk("Emails"), samples.mid(samples.indexOf(Sep) + Sep.size()),
                              2000);

    w.form.pushButton(3)->click(); // Clear List
    QTRY_COMPARE_WITH_TIMEOUT(w.onDisk("Emails"), QString(), 2000);
    QVERIFY(t.dialogs.shown().isEmpty());
}

void SavedValuesTest::closeWritesWhatIsPending()
{
    TestServices t;
    {
        Window w(t);
        w.form.show();
        QTest::keyClicks(w.form.text2(), "!");
        w.form.text3()->setPlainText("new body");
        w.form.listView2()->append("bob@x.example");
        QVERIFY(w.form.close());
        QCOMPARE(t.lifetime.endCalls, 1);
        // Written at the close itself, not a moment later.
        QCOMPARE(w.onDisk("Subject"), QString("My Subject!"));
        QCOMPARE(w.onDisk("Body"), QString("new body"));
        QCOMPARE(w.onDisk("Emails"), "bob@x.example" + Sep);
        QVERIFY(!t.pendingSaves->isPending());
    }
    QVERIFY(t.dialogs.shown().isEmpty());
}

void SavedValuesTest::failedWriteIsTriedAgainByTheNextChange()
{
    TestServices t;
    Window w(t);
    // A folder in the file's place: the store cannot be written for now.
    QVERIFY(QFile::rename(t.settingsFile(), t.tempPath("aside.conf")));
    QVERIFY(QDir().mkdir(t.settingsFile()));
    t.dialogs.expectMessage(unsavedNotice(t.settingsFile(), "Is a directory"));
    QTest::keyClicks(w.form.text2(), "1");
    QTRY_VERIFY_WITH_TIMEOUT(t.dialogs.allShown(), 2000);
    QCOMPARE(w.written.count(), 0);
    QVERIFY(t.pendingSaves->isPending());
    QCOMPARE(w.form.text2()->text(), QString("My Subject1"));

    QVERIFY(QDir().rmdir(t.settingsFile()));
    QTest::keyClicks(w.form.text3(), "2");
    QVERIFY(w.written.wait(2000));
    QCOMPARE(w.onDisk("Subject"), QString("My Subject1"));
    QCOMPARE(w.onDisk("Body"), QString("2My Message Body"));
    QCOMPARE(t.dialogs.shown().size(), 1);
}

void SavedValuesTest::unwritableSettingsAreToldOnceAtClose()
{
    TestServices t;
    Window w(t);
    w.form.show();
    QVERIFY(QFile::rename(t.settingsFile(), t.tempPath("aside.conf")));
    QVERIFY(QDir().mkdir(t.settingsFile()));
    // One plain message for the failed saves of the texts, the list and the close
    // itself; no error box naming the values.
    t.dialogs.expectMessage(unsavedNotice(t.settingsFile(), "Is a directory"));
    QTest::keyClicks(w.form.text2(), " typed");
    w.form.listView2()->append("bob@x.example");
    QVERIFY(w.form.close());
    QCOMPARE(t.dialogs.shown().size(), 1);
    QCOMPARE(w.form.text2()->text(), QString("My Subject typed"));
}

void SavedValuesTest::windowGoesWithoutAChange()
{
    TestServices t;
    {
        Window w(t);
        w.form.listView2()->append("ann@x.example");
        w.form.show();
        QVERIFY(w.form.close());
        QVERIFY(!t.pendingSaves->isPending());
    }
    // The recipient list empties as the window goes: no change of the user's, and no
    // handler runs on the window half gone.
    QVERIFY(!t.pendingSaves->isPending());
}

void SavedValuesTest::damagedSettingsAreResetOnce()
{
    TestServices t;
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray damaged = utf16.encode(QString("[Parcelwick]\r\nSubject=Lost\r\n"));
    {
        QFile file(t.settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    t.reopenSettings();
    const QString copy = t.store->damagedCopy();
    QVERIFY(!copy.isEmpty());
    t.dialogs.expectMessage("The settings file " + QDir::toNativeSeparators(t.settingsFile()) +
                            " could not be read in full, so the settings that could not be "
                            "read have been reset.\r\r"
                            "The damaged file has been kept as " +
                            QDir::toNativeSeparators(copy));
    {
        // One message at start-up, and no false failure while typing or closing.
        Window w(t);
        QVERIFY(t.dialogs.allShown());
        QCOMPARE(w.form.text2()->text(), QString("My Subject"));
        QTest::keyClicks(w.form.text2(), " anew");
        w.form.listView2()->append("ann@x.example");
        w.form.show();
        QVERIFY(w.form.close());
    }
    QCOMPARE(t.dialogs.shown().size(), 1);
    QFile kept(copy);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);

    // The next start is clean and finds the values of the run after the reset.
    t.reopenSettings();
    QCOMPARE(t.store->damagedCopy(), QString());
    Window again(t);
    QCOMPARE(t.dialogs.shown().size(), 1);
    QCOMPARE(again.form.text2()->text(), QString("My Subject anew"));
    QCOMPARE(again.form.listView2()->texts(), QStringList{"ann@x.example"});
}

// The Outlook backend against the stand-in automation object registered under
// "Outlook.Application" in the test prefix (outlookstandin.dll).
#include "failure.h"
#include "mailadvice.h"
#include "mailcomponent.h"
#include "outlook.h"
#include "outlook/outlookbackend.h"
#include "standincopies.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <windows.h>

namespace {
// A MailComponent whose factory makes a new OutlookApplication on each call; creationFails hands
// it to OutlookAvailable and MailAdvice::startupAdvice, which create their application through it.
class OutlookComponent : public MailComponent
{
public:
    std::unique_ptr<MailApplication> createApplication() override
    {
        return std::make_unique<OutlookApplication>();
    }
};

// Returns what the DLL's exported StandInObjectsAlive reports. It returns 0 when
// outlookstandin.dll is not loaded in this process, so no object could exist. It returns -1 when
// the module is loaded but the export is absent, which fails every comparison with 0.
long standInObjectsAlive()
{
    const HMODULE standIn = ::GetModuleHandleW(L"outlookstandin.dll");
    if (!standIn)
        return 0; // never loaded: nothing was created
    // GetProcAddress gives a FARPROC; the detour through a parameterless function pointer type
    // keeps this a conversion between function pointer types before the real signature is applied.
    auto alive = reinterpret_cast<long (*)()>(
        reinterpret_cast<void (*)()>(::GetProcAddress(standIn, "StandInObjectsAlive")));
    return alive ? alive() : -1;
}
} // namespace

class TestOutlook : public QObject
{
    Q_OBJECT

private:
    // One directory for the whole test case: calls.txt is read from it, the archive lives in it,
    // and init hands its native path over in PARCELWICK_STANDIN_DIR.
    QTemporaryDir m_standInDir;
    QString m_archive;

    // Reads calls.txt afresh on every call, one logged call per non-empty line; an empty list when
    // the file cannot be opened, as before anything was logged.
    QStringList calls() const
    {
        QFile log(m_standInDir.filePath(QStringLiteral("calls.txt")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The seven calls for one message, as the run makes them; a message whose archive
    // could not be attached is not displayed.
    void compose(MailApplication& application, const QString& subject, const QString& to,
                 const QString& body)
    {
        // A Failure thrown by any step propagates out of compose, so later steps are never made,
        // and the unique_ptr releases the item during unwinding.
        std::unique_ptr<MailItem> item = application.CreateItem(MailApplication::MailItemType);
        item->setSubject(subject);
        item->setTo(to);
        item->setBody(body);
        // This one statement logs two calls, "Attachments" and then "Add <native path> 1", as
        // expectedCalls spells out.
        item->Attachments().Add(m_archive, MailAttachments::ByValue);
        item->Display();
    }

    // The seven log lines one compose produces, in order. CR and LF in the body are logged escaped
    // so each call stays on one line: "Here they are.\r\nAnn" is expected as "Body=Here they
    // are.\\r\\nAnn". The replacements work on a copy, since body is const.
    QStringList expectedCalls(const QString& subject, const QString& to, const QString& body) const
    {
        return {QStringLiteral("CreateItem 0"),
                QStringLiteral("Subject=") + subject,
                QStringLiteral("To=") + to,
                QStringLiteral("Body=") + QString(body)
                                              .replace(QLatin1String("\r"), QLatin1String("\\r"))
                                              .replace(QLatin1String("\n"), QLatin1String("\\n")),
                QStringLiteral("Attachments"),
                QStringLiteral("Add %1 1").arg(QDir::toNativeSeparators(m_archive)),
                QStringLiteral("Display")};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_standInDir.isValid());
        m_archive = m_standInDir.filePath(QStringLiteral("Files.zip"));
    }

    // Runs before every data row. It empties the directory so calls.txt and earlier copies start
    // fresh, points the environment at the directory, clears a failure set by an earlier
    // failingCall row, and rewrites the archive.
    void init()
    {
        QDir standInDir(m_standInDir.path());
        for (const QString& name : standInDir.entryList(QDir::Files))
            QVERIFY(standInDir.remove(name));
        qputenv("PARCELWICK_STANDIN_DIR", QDir::toNativeSeparators(m_standInDir.path()).toUtf8());
        qunsetenv("PARCELWICK_STANDIN_FAIL");
        QFile archive(m_archive);
        QVERIFY(archive.open(QIODevice::WriteOnly));
        // 22 bytes: the four-byte prefix followed by 18 zero bytes.
        archive.write("PK\x05\x06" + QByteArray(18, '\0'));
    }

    void messages_data()
    {
        QTest::addColumn<QStringList>("recipients");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("two recipients")
            << QStringList{QStringLiteral("ann@example.org"), QStringLiteral("bo@example.org")}
            << QStringLiteral("Files") << QStringLiteral("Here they are.\r\nAnn");
        QTest::newRow("empty subject and body")
            << QStringList{QStringLiteral("ann@example.org")} << QString() << QString();
        QTest::newRow("any language")
            << QStringList{QStringLiteral("Zoë <zoe@example.org>")}
            << QStringLiteral("Grüße – 報告書") << QStringLiteral("Привет");
    }

    // Every call in order for each recipient, the archive removable after the last Add
    // with the stand-in's copies intact, and every reference released.
    void messages()
    {
        QFETCH(QStringList, recipients);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        // "Create" is logged once per OutlookApplication, before any message, however many
        // recipients follow.
        QStringList expected{QStringLiteral("Create")};
        {
            // Scoped so the application is destroyed before the log and the live-object count are
            // checked.
            OutlookApplication application;
            for (const QString& to : recipients) {
                compose(application, subject, to, body);
                expected << expectedCalls(subject, to, body);
            }
        }
        // On mismatch the message shows the actual log joined with '|'.
        QVERIFY2(calls() == expected, qPrintable(calls().join(QLatin1Char('|'))));
        QCOMPARE(standInObjectsAlive(), 0L);
        // The count passed is one per recipient, matching one Add per composed message.
        checkCopiesOutliveTheArchive(m_archive, m_standInDir.path(), recipients.size());
    }

    void failingCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("lastCall");
        QTest::newRow("CreateItem")
            << "CreateItem"
            << "Cannot create item" << int(0x80040109) << "failed CreateItem";
        QTest::newRow("Subject") << "Subject"
                                 << "The property is read-only" << int(0x80020003)
                                 << "failed Subject";
        QTest::newRow("To") << "To"
                            << "Outlook does not recognize one or more names" << int(0x80004005)
                            << "failed To";
        QTest::newRow("Body") << "Body"
                              << "Body too large" << int(0x8007000E) << "failed Body";
        QTest::newRow("Attachments")
            << "Attachments"
            << "Attachments unavailable" << int(0x80004005) << "failed Attachments";
        QTest::newRow("Add") << "Add"
                             << "Cannot add the attachment" << int(0x80070020) << "failed Add";
        QTest::newRow("Display") << "Display"
                                 << "A dialog box is open" << int(0x80004005) << "failed Display";
    }

    // The call fails with the object's own description and number; nothing after it is
    // called, and no reference is left behind.
    void failingCall()
    {
        QFETCH(QString, call);
        QFETCH(QString, failure);
        QFETCH(int, number);
        QFETCH(QString, lastCall);
        // The spec is "call:number:description", with the number in signed decimal:
        // int(0x80020003) is -2147352573, giving "Subject:-2147352573:The property is read-only".
        qputenv("PARCELWICK_STANDIN_FAIL",
                QStringLiteral("%1:%2:%3").arg(call).arg(number).arg(failure).toUtf8());
        try {
            OutlookApplication application;
            compose(application, QStringLiteral("S"), QStringLiteral("ann@example.org"),
                    QStringLiteral("B"));
            QFAIL("the failing call did not fail");
        } catch (const Failure& caught) {
            QVERIFY2(caught.description().contains(failure), qPrintable(caught.description()));
            QCOMPARE(caught.number(), number);
        }
        // The last line is "failed <call>", so the failing call was the last one made.
        // QStringList::contains compares whole entries, so "failed Display" does not count as a
        // "Display" line.
        QCOMPARE(calls().constLast(), lastCall);
        QVERIFY(!calls().contains(QStringLiteral("Display")));
        // Both the item and the application were released even though a call threw: the unique_ptr
        // unwinds and the try block ends the application's scope.
        QCOMPARE(standInObjectsAlive(), 0L);
    }

    // Creation is the availability test; at start-up its failure gives the advice.
    void creationFails()
    {
        // Here the number is written in hex, unlike the decimal numbers built in failingCall.
        qputenv("PARCELWICK_STANDIN_FAIL", "Create:0x80080005:Server execution failed");
        OutlookComponent component;
        QVERIFY(!OutlookAvailable(&component));
        try {
            OutlookApplication application;
            QFAIL("creation did not fail");
        } catch (const Failure& caught) {
            // Windows passes the server's own number on; Wine gives one of its own.
            QVERIFY2(caught.number() != 0, qPrintable(caught.description()));
            QVERIFY(caught.description().startsWith(QStringLiteral("Outlook.Application: ")));
        }
        QCOMPARE(calls().constLast(), QStringLiteral("failed Create"));
        const QString advice = MailAdvice::startupAdvice(&component, MailAdvice::Wording::Outlook);
        QVERIFY(advice.startsWith(QStringLiteral("Error 6631.")));
        // The classic four paragraphs and the screenshot line, then the mail account for
        // people who mail in a browser or in the new Outlook.
        const QStringList paragraphs = advice.split(QStringLiteral("\r\n\r\n"));
        // Paragraphs are separated by a blank CRLF line, so six parts means five separators.
        QCOMPARE(paragraphs.size(), 6);
        QVERIFY(advice.contains(QStringLiteral("new Outlook")));
        QVERIFY2(paragraphs.constLast().contains(QStringLiteral("set the value Client")) &&
                     paragraphs.constLast().contains(QStringLiteral(" to imap: ")),
                 qPrintable(paragraphs.constLast()));
        qunsetenv("PARCELWICK_STANDIN_FAIL");
        // The same component object is asked again once the failure is lifted, and must now report
        // the backend available.
        QVERIFY(OutlookAvailable(&component));
        QCOMPARE(standInObjectsAlive(), 0L);
    }
};

// Runs without a QApplication; only a core application is made.
QTEST_GUILESS_MAIN(TestOutlook)
#include "tst_outlook.moc"

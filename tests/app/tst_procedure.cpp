/*
 * Tests Procedure and the text of its error box. The box text is the description, CR LF, the
 * location, "at line" and the number, then CR CR and a request for a screenshot. The expected text
 * is built from the same constants, so each row pins the exact separators. The behaviour tests use
 * ScriptedDialogs, which knows in advance which boxes should appear. They check that a throwing
 * step is reported and skipped, that a failed condition counts as true and that a failed value
 * returns its fallback.
 */
#include "procedure.h"
#include "scripteddialogs.h"
#include "tst_app.h"

#include <QTest>

namespace {
// The trailing space separates the location from "at line" in the box.
const QString Location = QStringLiteral("in Parcelwick2021/08/31.Form1.PushButton2_Click ");
const QString Request =
    QStringLiteral("Please email screenshot of this message to support@parcelwick.example");
} // namespace

void ProcedureTest::errorText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("start button at 124")
        << "File not found" << Location << 124
        << "File not found\r\n" + Location + "at line 124\r\r" + Request;
    // An empty description still leaves the line break at the start.
    QTest::newRow("empty description starts with the line break")
        << "" << Location << 100 << "\r\n" + Location + "at line 100\r\r" + Request;
    QTest::newRow("folder walk")
        << "Permission denied"
        << "in OrvennaTitle2021/08/31.AddFolder.GetSubDirectories2016 " << 150
        << "Permission denied\r\nin OrvennaTitle2021/08/31.AddFolder.GetSubDirectories2016 at "
           "line 150\r\r" +
               Request;
    // Any number is printed as given, even one outside the usual steps of two.
    QTest::newRow("out-of-sequence number")
        << "x" << Location << 333 << "x\r\n" + Location + "at line 333\r\r" + Request;
}

void ProcedureTest::errorText()
{
    QFETCH(QString, description);
    QFETCH(QString, location);
    QFETCH(int, line);
    QFETCH(QString, expected);
    QCOMPARE(ApplicationErrorText(description, location, line), expected);
}

void ProcedureTest::failedStatementShowsBoxAndResumes()
{
    ScriptedDialogs dialogs;
    dialogs.expectApplicationError("boom\r\n" + Location + "at line 102\r\r" + Request);
    dialogs.expectApplicationError("second\r\n" + Location + "at line 106\r\r" + Request);

    Procedure p(dialogs, Location);
    QStringList ran;
    p.run(100, [&] { ran << "100"; });
    p.run(102, [&] {
        throw Failure("boom");
        // Never reached; it shows that a throw stops the rest of its step.
        ran << "102 rest";
    });
    p.run(104, [&] { ran << "104"; });
    // Exceptions other than Failure are caught too, and their text is used as the description.
    p.run(106, [&] { throw std::runtime_error("second"); });
    p.run(108, [&] { ran << "108"; });

    QCOMPARE(ran, QStringList({"100", "104", "108"}));
    QVERIFY2(dialogs.allShown(), qPrintable(dialogs.pendingDescription()));
    QCOMPARE(dialogs.shown().size(), 2);
    QCOMPARE(dialogs.shown().at(0).title, QStringLiteral("Application Error"));
}

void ProcedureTest::failedConditionRunsThenBranch()
{
    ScriptedDialogs dialogs;
    dialogs.expectApplicationError();
    Procedure p(dialogs, Location);

    bool thenRan = false;
    // A condition that throws is reported and then counts as true, so the branch after it runs.
    if (p.test(100, []() -> bool { throw Failure("condition failed"); }))
        thenRan = true;
    QVERIFY(thenRan);
    QVERIFY(!p.test(102, [] { return false; }));
    QVERIFY(dialogs.allShown());
}

void ProcedureTest::valueFallsBackAfterFailure()
{
    ScriptedDialogs dialogs;
    dialogs.expectApplicationError();
    Procedure p(dialogs, Location);
    QCOMPARE(p.value<int>(100, [] { return 7; }), 7);
    // After a failure, value returns the fallback given as its third argument, here -1.
    QCOMPARE(p.value<int>(
                 102, []() -> int { throw Failure("x"); }, -1),
             -1);
}

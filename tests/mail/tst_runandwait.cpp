/*
 * Tests RunAndWait, which starts a program, keeps the event loop turning while it waits, and
 * returns a ProgramRun with the started flag, the result, the start error, the last standard-error
 * line and the standard output. Several tests run a python3 loop that only ends once a stop file
 * exists, so the test decides how long the wait lasts. WaitingWatcher polls the ProgressBar on
 * every event-loop pass of that wait, records the distinct captions and bar values, and makes the
 * stop file once the caption's counter reaches a threshold. Other tests cover window styles, exit
 * codes, start failures, piped input and output, and an item count of zero.
 */
#include "failure.h"
#include "progressbar.h"
#include "runandwait.h"
#include "tst_mail.h"

#include <cerrno>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {
// A program that runs until the file stopFile appears.
QStringList waitForFile(const QString& stopFile)
{
    // Arguments for python3: the script checks every 5 ms for the path given as sys.argv[1], which
    // is stopFile, so the program runs until someone creates that file.
    return {QStringLiteral("-c"),
            QStringLiteral("import os, sys, time\n"
                           "while not os.path.exists(sys.argv[1]): time.sleep(0.005)"),
            stopFile};
}

// Watches the bar while RunAndWait processes events: the captions' counters in
// order, the value shown at each counter where it changed, and the end of the wait
// once the counter reaches stopAt.
struct WaitingWatcher
{
    // The lambda captures bar and this by reference, so the watcher must stay in place and outlive
    // the RunAndWait call it watches.
    WaitingWatcher(ProgressBar& bar, const QString& stopFile, int stopAt)
    {
        QObject::connect(&timer, &QTimer::timeout, [&bar, this, stopFile, stopAt] {
            // Matches the counter at the end of the caption, whether it stands alone or follows a
            // base caption and ", ".
            static const QRegularExpression counter(QStringLiteral("Please wait\\.\\. (\\d+)$"));
            const QString text = bar.barText();
            // An unchanged caption is skipped, so captions holds each distinct caption once, in
            // order; waitingDisplay relies on this to find exactly one caption per counter value.
            if (!captions.isEmpty() && captions.last() == text)
                return;
            captions << text;
            const auto match = counter.match(text);
            if (!match.hasMatch())
                return;
            const int waited = match.captured(1).toInt();
            // The comma operator keeps both appends under the if: a value is recorded only when it
            // differs from the last one, together with the counter at which it changed.
            if (values.isEmpty() || values.last() != bar.value())
                values << bar.value(), changedAt << waited;
            // An empty file is enough, since the script only checks that the path exists; the
            // exists check keeps later passes from opening it again.
            if (waited >= stopAt && !QFile::exists(stopFile)) {
                QFile stop(stopFile);
                stop.open(QIODevice::WriteOnly);
            }
        });
        // An interval of 0 fires on every pass of the event loop, which RunAndWait keeps running
        // during its wait.
        timer.start(0);
    }
    QTimer timer;
    QStringList captions;
    QList<int> values;
    QList<int> changedAt;
};
} // namespace

// Each row lists the bar values expected in turn, one change every 150 counter steps: 2 items rise
// by 5 up to 45, 4 items by 2 up to 22 and then by 1 to 23, and 20 items never leave 0.
void RunAndWaitTest::waitingDisplay_data()
{
    QTest::addColumn<QString>("baseCaption");
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<QList<int>>("values");

    const QString base = ProgressBar::RestingText;
    QTest::newRow("1 item") << base << 1 << QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    QTest::newRow("2 items") << base << 2 << QList<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45};
    QTest::newRow("3 items") << base << 3 << QList<int>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30};
    QTest::newRow("4 items") << base << 4
                             << QList<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 23};
    QTest::newRow("5 items") << base << 5 << QList<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18};
    QTest::newRow("10 items") << base << 10 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("20 items") << base << 20 << QList<int>{0};
    QTest::newRow("empty base caption")
        << QString() << 10 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

// For the row "1 item", ten values give stopAt 1500: changes are expected at counters 0, 150, ...,
// 1350, and the stop file is made when the caption reaches 1500.
void RunAndWaitTest::waitingDisplay()
{
    QFETCH(QString, baseCaption);
    QFETCH(int, itemCount);
    QFETCH(QList<int>, values);

    QTemporaryDir folder;
    const QString stopFile = folder.filePath(QStringLiteral("stop"));
    ProgressBar bar;
    bar.setBarText(baseCaption);
    bar.setBarValue(0);
    // Enough passes for every value of the row and one step past the last.
    const int stopAt = 150 * values.size();
    WaitingWatcher watcher(bar, stopFile, stopAt);

    const ProgramRun run = RunAndWait(QStringLiteral("python3"), waitForFile(stopFile), 0, &bar,
                                      baseCaption, 0, itemCount, 0ms);

    QVERIFY(run.started);
    QCOMPARE(run.result, 0);
    QCOMPARE(watcher.values, values);
    for (int i = 0; i < watcher.changedAt.size(); ++i)
        QCOMPARE(watcher.changedAt.at(i), 150 * i);
    // Before pass 50 the caption is the base caption; then one number per pass.
    const QString prefix = baseCaption.isEmpty() ? QString() : baseCaption + QStringLiteral(", ");
    // The first recorded caption is the plain base caption; after it, captions.at(waited + 1) must
    // show each counter from 0 to stopAt, so no counter value may be skipped or repeated.
    QCOMPARE(watcher.captions.first(), baseCaption);
    for (int waited = 0; waited <= stopAt; ++waited)
        QCOMPARE(watcher.captions.at(waited + 1),
                 prefix + QStringLiteral("Please wait.. ") + QString::number(waited));
    // When the run ends the caption returns to the base caption, or to RestingText when the base
    // was empty, and the bar keeps the last value it showed.
    QCOMPARE(bar.barText(), baseCaption.isEmpty() ? ProgressBar::RestingText : baseCaption);
    QCOMPARE(bar.value(), values.last());
}

// Rows of the style given and the style used: no value, -1 and 7 all become 6, while 0 (hidden)
// and 6 are kept.
void RunAndWaitTest::windowStyle_data()
{
    QTest::addColumn<std::optional<int>>("given");
    QTest::addColumn<int>("used");
    QTest::newRow("none") << std::optional<int>() << 6;
    QTest::newRow("-1") << std::optional<int>(-1) << 6;
    QTest::newRow("0 hidden") << std::optional<int>(0) << 0;
    QTest::newRow("6") << std::optional<int>(6) << 6;
    QTest::newRow("7") << std::optional<int>(7) << 6;
}

void RunAndWaitTest::windowStyle()
{
    QFETCH(std::optional<int>, given);
    QFETCH(int, used);
    QCOMPARE(ValidWindowStyle(given), used);
    // Any style runs the program all the same.
    QCOMPARE(RunAndWait(QStringLiteral("true"), {}, given, nullptr, {}, 0, 1, 1ms).result, 0);
}

// The last argument is the length of one pass: true ends at once, yet the call still takes at
// least 200 ms, and the bar's caption and value come back unchanged.
void RunAndWaitTest::programEndingAtOnceCostsOnePass()
{
    ProgressBar bar;
    bar.setBarText(QStringLiteral("Progress Bar"));
    QElapsedTimer clock;
    clock.start();
    const ProgramRun run =
        RunAndWait(QStringLiteral("true"), {}, 0, &bar, bar.barText(), 0, 1, 200ms);
    QVERIFY(clock.elapsed() >= 200);
    QCOMPARE(run.result, 0);
    QCOMPARE(bar.barText(), QStringLiteral("Progress Bar"));
    QCOMPARE(bar.value(), 0);
}

void RunAndWaitTest::exitCodeAndLastErrorLine_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("lastLine");
    // Only standard error counts: the echo to standard output is not a candidate for the last
    // line, and exit 18 becomes the result.
    QTest::newRow("last of several") << "echo first >&2; echo 'zip error: bad \"x\"' >&2; "
                                        "echo ignored; exit 18"
                                     << "zip error: bad \"x\"";
    // Another program's words are shown to the user: nothing in them may reorder the
    // sentence around them, and they are cut at a readable length.
    QTest::newRow("long, with an override")
        << "printf 'err \\342\\200\\256%05000d\\n' 0 >&2; exit 18"
        << QStringLiteral("err \uFFFD") + QString(494, '0') + QStringLiteral("\u2026");
}

// In the long row the expected line is 500 characters: "err " (4), one replacement character, 494
// zeros and one ellipsis.
void RunAndWaitTest::exitCodeAndLastErrorLine()
{
    QFETCH(QString, script);
    QFETCH(QString, lastLine);
    const ProgramRun run =
        RunAndWait(QStringLiteral("sh"), {QStringLiteral("-c"), script}, 0, nullptr, {}, 0, 1, 1ms);
    QVERIFY(run.started);
    QCOMPARE(run.result, 18);
    QCOMPARE(run.lastErrorLine, lastLine);
}

// Three ways to fail at start: a path that does not exist, a plain file without execute
// permission, and 3 MB of arguments against the 2 MB limit.
void RunAndWaitTest::programThatCannotStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("argumentBytes");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << 1 << ENOENT << "No such file or directory";
    QTest::newRow("not executable") << "text" << 1 << EACCES << "Permission denied";
    // Linux takes at most 2 MB of arguments and environment together.
    QTest::newRow("argument list too long")
        << "true" << 3 * 1024 * 1024 << E2BIG << "Argument list too long";
}

void RunAndWaitTest::programThatCannotStart()
{
    QFETCH(QString, program);
    QFETCH(int, argumentBytes);
    QFETCH(int, errorNumber);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("zip"));
    // "missing" leaves the path in the empty temporary folder absent; "text" creates a
    // non-executable file there; "true" uses /bin/true so that only the size of the arguments can
    // fail.
    if (program == "text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a program");
    } else if (program == "true") {
        path = QStringLiteral("/bin/true");
    }
    QStringList arguments;
    // Each argument is 999 characters plus its terminating zero, about 1000 bytes: 3 * 1024 * 1024
    // bytes take 3146 arguments, and a row of 1 byte takes one.
    for (int bytes = 0; bytes < argumentBytes; bytes += 1000)
        arguments << QString(999, QLatin1Char('a'));
    ProgressBar bar;
    bar.setBarText(QStringLiteral("untouched"));
    bar.setBarValue(42);

    // A caption and value are passed, but a program that never starts must leave the bar as it
    // was, "untouched" and 42.
    const ProgramRun run = RunAndWait(path, arguments, 0, &bar, QStringLiteral("x"), 42, 1, 1ms);

    QVERIFY(!run.started);
    // The result is the system error number shifted by the constant on this line, while startError
    // carries the system's text for that number.
    QCOMPARE(run.result, errorNumber - 2147221504);
    QCOMPARE(run.startError, reason);
    QCOMPARE(bar.barText(), QStringLiteral("untouched"));
    QCOMPARE(bar.value(), 42);
}

void RunAndWaitTest::standardInputAndOutput()
{
    // More than any pipe holds, so most of it goes out while the wait runs; a program
    // that reads slowly keeps the pipe full for a while.
    QByteArray input;
    // Decimal counters, each followed by a NUL byte, until at least 4 MiB: the data is not plain
    // text, and its exact length is checked against the program's count.
    for (int i = 0; input.size() < 4 * 1024 * 1024; ++i)
        input += QByteArray::number(i) + '\0';
    ProgressBar bar;
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    // A zero-interval timer counts event-loop passes; more than 10 shows that events kept running
    // while the input was being written.
    ticker.start(0);

    // python3 reads standard input in 64 KB chunks with a 2 ms pause after each, then prints the
    // total length and the SHA-256 of what it read; input is passed as the program's standard
    // input.
    const ProgramRun run =
        RunAndWait(QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import hashlib, sys, time\n"
                                   "data = b''\n"
                                   "while True:\n"
                                   "    chunk = sys.stdin.buffer.read(65536)\n"
                                   "    if not chunk: break\n"
                                   "    data += chunk\n"
                                   "    time.sleep(0.002)\n"
                                   "print(len(data)); print(hashlib.sha256(data).hexdigest())")},
                   0, &bar, QStringLiteral("Progress Bar"), 0, 1, 1ms, {}, input);

    QVERIFY(run.started);
    QCOMPARE(run.result, 0);
    // trimmed drops the final newline, so the split gives exactly the length line and the hex
    // digest line.
    const QList<QByteArray> lines = run.standardOutput.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).toLongLong(), input.size());
    QCOMPARE(lines.at(1), QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
    QVERIFY2(turns > 10, "the window stopped while the input was written");
}

// An item count of 0 makes RunAndWait throw a Failure numbered 11 at the first value it would
// show.
void RunAndWaitTest::itemCountZeroFailsAtTheFirstValue()
{
    QTemporaryDir folder;
    const QString stopFile = folder.filePath(QStringLiteral("stop"));
    ProgressBar bar;
    try {
        RunAndWait(QStringLiteral("python3"), waitForFile(stopFile), 0, &bar, {}, 0, 0, 0ms);
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.number(), 11);
    }
    // Creating the stop file afterwards lets the waiting python3 loop that was started end.
    QFile stop(stopFile);
    QVERIFY(stop.open(QIODevice::WriteOnly));
}

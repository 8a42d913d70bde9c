/*
 * Tests PictureQueue, which hands out picture indices so that the bytes held by pictures in
 * progress stay within a budget. queueOf gives each index a need. take returns the next index that
 * fits, or an empty optional when none is left or the queue is stopped. finished(i) releases i's
 * bytes, and waiting() counts takers that are blocked. The rows show a picture that does not fit
 * being passed by a later one that does, one over budget being handed out once nothing is held, a
 * need of zero always fitting, and waiting ones keeping their order.
 */
#include "tst_picturequeue.h"

#include "picturequeue.h"

#include <future>
#include <QTest>

namespace {
PictureQueue queueOf(qint64 budget, const QList<qint64>& needs)
{
    // The lambda captures needs by value, so the queue can keep asking after the caller's list is
    // gone.
    return PictureQueue(needs.size(), budget, [needs](qsizetype i) { return needs.at(i); });
}
} // namespace

void PictureQueueTest::handsOutWithinTheBudget_data()
{
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<QList<qint64>>("needs");
    // "take N": the next picture handed out is N ("take -" none); "finish N": N is made.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("all fit together") << qint64(100) << QList<qint64>{40, 50, 10}
                                      << QStringList{"take 0", "take 1", "take 2", "take -"};
    QTest::newRow("one too many waits, a later one goes by")
        << qint64(100) << QList<qint64>{80, 50, 10}
        << QStringList{"take 0", "take 2", "finish 0", "take 1", "take -"};
    QTest::newRow("larger than the budget, made alone")
        << qint64(100) << QList<qint64>{30, 150, 0}
        << QStringList{"take 0", "take 2", "finish 0", "take 1", "take -"};
    QTest::newRow("nothing held always fits")
        << qint64(100) << QList<qint64>{150, 0, 0}
        << QStringList{"take 0", "take 1", "take 2", "take -"};
    QTest::newRow("waiting ones keep their order")
        << qint64(100) << QList<qint64>{60, 60, 60, 10}
        << QStringList{"take 0",   "take 3",   "finish 0", "take 1",
                       "finish 1", "finish 3", "take 2",   "take -"};
    QTest::newRow("stopped") << qint64(100) << QList<qint64>{10, 20}
                             << QStringList{"take 0", "stop", "take -"};
}

void PictureQueueTest::handsOutWithinTheBudget()
{
    QFETCH(qint64, budget);
    QFETCH(QList<qint64>, needs);
    QFETCH(QStringList, steps);
    PictureQueue queue = queueOf(budget, needs);
    // The steps run on one thread. No step takes while something remains that cannot fit, so take
    // never blocks here.
    for (const QString& step : steps) {
        const QStringList words = step.split(' ');
        if (words.at(0) == "stop") {
            queue.stop();
        } else if (words.at(0) == "finish") {
            queue.finished(words.at(1).toInt());
        } else {
            const std::optional<qsizetype> taken = queue.take();
            const QString got = taken ? QString::number(*taken) : QStringLiteral("-");
            QVERIFY2(got == words.at(1), qPrintable(step + ", got " + got));
        }
    }
}

void PictureQueueTest::workerWaitsForBytes_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("picture made: the next one goes") << false;
    QTest::newRow("stopped: nothing more") << true;
}

void PictureQueueTest::workerWaitsForBytes()
{
    QFETCH(bool, stop);
    // Index 0 holds 80 of 100, so index 1, which needs 50, cannot fit and a second take has to
    // block.
    PictureQueue queue = queueOf(100, {80, 50});
    QCOMPARE(queue.take().value_or(-1), 0);
    // std::launch::async runs the take on its own thread, which captures queue by reference. The
    // future's destructor waits for that thread.
    auto second = std::async(std::launch::async, [&] { return queue.take().value_or(-1); });
    // Polls for up to 120 s until the queue counts one blocked taker, so the wake-up below cannot
    // come too early.
    QTRY_COMPARE_WITH_TIMEOUT(queue.waiting(), 1, 120000);
    // Waiting, it returns only once woken by the two calls below.
    QCOMPARE(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    if (stop)
        queue.stop();
    else
        queue.finished(0);
    // Finishing 0 frees 80 bytes and the blocked take returns 1. Stopping makes it return empty,
    // which maps to -1.
    QCOMPARE(second.get(), stop ? -1 : 1);
}

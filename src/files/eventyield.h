#pragma once

#include <chrono>
#include <QElapsedTimer>

// Lets the window handle its pending events from inside a long loop. Called at every
// point where the loop should stay responsive; the events are processed at the first
// call and then at most once per interval, so a loop over many small steps pays
// almost nothing for it while the window still repaints and reacts.
class EventYield
{
public:
    explicit EventYield(std::chrono::milliseconds interval = std::chrono::milliseconds(5))
        : m_interval(interval.count())
    {
    }

    void operator()();

private:
    qint64 m_interval;
    QElapsedTimer m_sinceLast;
};

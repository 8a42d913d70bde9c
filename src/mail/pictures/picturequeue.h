#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <QtGlobal>
#include <vector>

// Hands the pictures of a batch to the workers so that the pixels held whole in memory
// at once stay within a budget. A picture that does not fit while others are being made
// waits, and the worker takes the next one that fits instead; once only waiting pictures
// are left, the worker waits until one fits. A picture larger than the whole budget is
// made while nothing else held is.
class PictureQueue
{
public:
    // need(i) is the number of bytes picture i holds while it is made; it is asked once
    // per picture, by the worker that takes it, outside the queue's lock.
    PictureQueue(qsizetype count, qint64 budgetBytes, std::function<qint64(qsizetype)> need);

    // The next picture to make; nothing once all are handed out or stop() was called.
    std::optional<qsizetype> take();
    // Gives back the bytes of picture index, taken before.
    void finished(qsizetype index);
    // Hands out nothing more; wakes the workers that wait.
    void stop();

    // How many workers wait for bytes to be given back.
    int waiting() const;

private:
    bool fits(qint64 bytes) const;

    const qsizetype m_count;
    const qint64 m_budget;
    const std::function<qint64(qsizetype)> m_need;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<qint64> m_needs;
    std::vector<qsizetype> m_deferred; // taken from the list, did not fit then
    qsizetype m_next = 0;
    qint64 m_inUse = 0;
    int m_waiting = 0;
    bool m_stopped = false;
};

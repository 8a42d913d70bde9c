/*
 * Workers call take to get a picture index and finished when it is made. Both share m_inUse under
 * m_mutex, and finished or stop wake the workers blocked in take. take retries deferred pictures
 * in their order first, then asks need for the next new picture and defers it when it does not
 * fit.
 */
#include "picturequeue.h"

PictureQueue::PictureQueue(qsizetype count, qint64 budgetBytes,
                           std::function<qint64(qsizetype)> need)
    : m_count(count), m_budget(budgetBytes), m_need(std::move(need)), m_needs(count, 0)
{
}

bool PictureQueue::fits(qint64 bytes) const
{
    // With a budget of 100 and 60 in use, 40 fits and 41 does not. A picture needing nothing
    // always fits, and so does any picture when nothing is held, even one larger than the budget.
    return bytes == 0 || m_inUse == 0 || m_inUse + bytes <= m_budget;
}

std::optional<qsizetype> PictureQueue::take()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopped)
            return std::nullopt;
        // A waiting picture goes first, so it is not passed over until the end.
        for (auto it = m_deferred.begin(); it != m_deferred.end(); ++it) {
            const qsizetype index = *it;
            if (fits(m_needs[index])) {
                m_deferred.erase(it);
                m_inUse += m_needs[index];
                return index;
            }
        }
        if (m_next < m_count) {
            const qsizetype index = m_next++;
            // need runs without the lock; m_next was advanced first, so no other worker takes the
            // same index meanwhile.
            lock.unlock();
            // A negative need counts as zero.
            const qint64 bytes = std::max<qint64>(0, m_need(index));
            lock.lock();
            m_needs[index] = bytes;
            if (fits(bytes)) {
                m_inUse += bytes;
                return index;
            }
            m_deferred.push_back(index);
            // Looping back rechecks stop and the deferred list before another new picture is asked
            // for.
            continue;
        }
        if (m_deferred.empty())
            return std::nullopt;
        // Whatever waits does not fit beside a picture being made; its end frees bytes.
        ++m_waiting;
        // After any wakeup the loop checks everything again, so a spurious one does no harm.
        m_changed.wait(lock);
        --m_waiting;
    }
}

void PictureQueue::finished(qsizetype index)
{
    {
        const std::lock_guard lock(m_mutex);
        m_inUse -= m_needs[index];
    }
    m_changed.notify_all();
}

void PictureQueue::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

int PictureQueue::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

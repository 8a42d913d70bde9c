#include "pendingsaves.h"

#include "procedure.h"
#include "settings.h"

#include <algorithm>

PendingSaves::PendingSaves(Settings& settings, std::chrono::milliseconds interval)
    : m_settings(settings)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(interval);
    // A failed write stays pending; the next change tries again.
    connect(&m_timer, &QTimer::timeout, this, [this] { Quietly([this] { flush(); }); });
}

void PendingSaves::changed(const QString& key, const QObject* owner, Source source)
{
    auto same = std::find_if(m_pending.begin(), m_pending.end(),
                             [&](const Pending& pending) { return pending.key == key; });
    if (same == m_pending.end())
        m_pending.append({key, owner, std::move(source)});
    else
        *same = {key, owner, std::move(source)};
    // The first change of a quiet spell starts the wait; later ones do not put it off,
    // so steady typing is still saved once per interval.
    if (!m_timer.isActive())
        m_timer.start();
}

void PendingSaves::flush()
{
    m_timer.stop();
    m_pending.removeIf([](const Pending& pending) { return pending.owner.isNull(); });
    if (m_pending.isEmpty())
        return;
    SettingsStore::Values values;
    QStringList keys;
    for (const Pending& pending : std::as_const(m_pending)) {
        values.append({pending.key, pending.source()});
        keys << pending.key;
    }
    if (!m_settings.write(values))
        return;
    m_pending.clear();
    emit written(keys);
}

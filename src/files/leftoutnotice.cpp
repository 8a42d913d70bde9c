#include "leftoutnotice.h"

#include "dialogs.h"
#include "handedoverfiles.h"

#include <utility>

LeftOutNotice::LeftOutNotice(Dialogs& dialogs) : m_dialogs(dialogs)
{
    m_show.setSingleShot(true);
    m_show.setInterval(0);
    QObject::connect(&m_show, &QTimer::timeout, [this] { showGathered(); });
}

void LeftOutNotice::gather(const QStringList& missing, const QStringList& refused)
{
    if (missing.isEmpty() && refused.isEmpty())
        return;
    m_gathered += missing;
    m_gatheredRefused += refused;
    // While a message is open, the loop in showGathered() takes these next.
    if (!m_showing && !m_show.isActive())
        m_show.start();
}

void LeftOutNotice::showGathered()
{
    m_showing = true;
    while (!m_gathered.isEmpty() || !m_gatheredRefused.isEmpty()) {
        const QStringList missing = std::exchange(m_gathered, {});
        const QStringList refused = std::exchange(m_gatheredRefused, {});
        try {
            m_dialogs.plainMessage(HandedOverFiles::leftOutMessage(missing, refused));
        } catch (...) {
            // A message that cannot be shown leaves the list as it is; nothing to undo.
        }
    }
    m_showing = false;
}

#include "messagefailures.h"

#include "procedure.h"

MessageFailures::MessageFailures(Dialogs& dialogs, const QString& location)
    : m_dialogs(dialogs), m_location(location)
{
}

void MessageFailures::failed(int line, const QString& message, const QString& description,
                             const QString& reason)
{
    if (m_holding && (m_held.isEmpty() || reason == m_heldReason)) {
        m_heldReason = reason;
        m_held.append({line, message, description});
        return;
    }
    showHeld();
    if (reason == m_shownReason && message != m_shownMessage)
        return; // the closing message names it
    show({line, message, description}, reason);
}

void MessageFailures::show(const Box& box, const QString& reason)
{
    m_shownMessage = box.message;
    m_shownReason = reason;
    ShowApplicationError(m_dialogs, m_location, box.line, box.description);
}

void MessageFailures::messageMade()
{
    showHeld();
}

void MessageFailures::showHeld()
{
    m_holding = false;
    const QList<Box> held = std::exchange(m_held, {});
    for (const Box& box : held)
        show(box, m_heldReason);
}

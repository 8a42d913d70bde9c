/*
 * Holds Application Error boxes while every failure so far shares one reason, and shows them once
 * a message is made or a reason differs.
 */
#include "messagefailures.h"

#include "procedure.h"

MessageFailures::MessageFailures(Dialogs& dialogs, const QString& location)
    : m_dialogs(dialogs), m_location(location)
{
}

void MessageFailures::failed(int line, const QString& description, const QString& reason)
{
    // A failure with another reason ends holding: held boxes are shown first, then this one.
    if (m_holding && (m_held.isEmpty() || reason == m_heldReason)) {
        m_heldReason = reason;
        m_held.append({line, description});
        return;
    }
    showHeld();
    ShowApplicationError(m_dialogs, m_location, line, description);
}

void MessageFailures::messageMade()
{
    showHeld();
}

void MessageFailures::showHeld()
{
    m_holding = false;
    // The list is emptied before showing, so boxes from later failures are never held again.
    const QList<Box> held = std::exchange(m_held, {});
    for (const Box& box : held)
        ShowApplicationError(m_dialogs, m_location, box.line, box.description);
}

/*
 * Runs pending events on the first call, then only after each interval passes.
 */
#include "eventyield.h"

#include <QCoreApplication>

void EventYield::operator()()
{
    if (m_sinceLast.isValid() && m_sinceLast.elapsed() < m_interval)
        return;
    QCoreApplication::processEvents();
    m_sinceLast.start();
}

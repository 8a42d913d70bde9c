#include "programlifetime.h"

#include <QCoreApplication>

void QtProgramLifetime::endProgram()
{
    m_ended = true;
    // Before the event loop runs this does nothing; main() then sees endRequested().
    QCoreApplication::exit(0);
}

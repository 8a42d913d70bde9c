#include "terminationsignals.h"

// Windows asks a program to end through its window, which closes as the user closes it.
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

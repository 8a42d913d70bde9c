#pragma once

#include <QString>

// Empty when the program can open its window; otherwise one line that says why not.
// Checked before the toolkit starts, which would otherwise abort with its own report.
QString MissingDisplayReason();

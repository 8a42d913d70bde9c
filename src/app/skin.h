#pragma once

#include <QString>

class Dialogs;
class Form1;

// Restyles the main window with x/o.cjs beside the program, when that file is there.
// Throws Failure when the skin cannot be applied; colours already set stay.
void ApplySkin(Form1& form);

// The short program name that untitled message and input boxes show.
QString ApplicationTitleFor(const QString& productName);
void SetApplicationTitle(Dialogs& dialogs);

#pragma once

#include <QCursor>
#include <QIcon>

namespace WindowIcon {

// The program's icon, carried inside the program.
QIcon application();

// A Windows cursor file (.cur) with its hot spot. Throws Failure when it cannot be read.
QCursor loadCursor(const QString& path);

// An icon file (.ico) as a cursor with its hot spot in the middle. Throws Failure too.
QCursor loadIconCursor(const QString& path);

} // namespace WindowIcon

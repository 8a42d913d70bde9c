#pragma once

#include <QString>

// The folder that holds the program file. Files that ship beside the program
// (the archiver, the samples, the skin, the cursors) are found here.
namespace AppFolder {

// The folder without a trailing separator (the root keeps its own).
QString path();

// path() + separator + name, with no check for a separator already present.
QString file(const QString& name);

// True for a copy installed under a prefix (the package's /usr/lib/parcelwick beside
// /usr/bin/parcelwick): that folder belongs to the package, never to a user's runs,
// even for a user who may write there.
bool isInstalledCopy();

// Points path() elsewhere; an empty text restores the real folder. For tests.
void setOverride(const QString& folder);

} // namespace AppFolder

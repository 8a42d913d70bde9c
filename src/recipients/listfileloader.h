#pragma once

#include <QString>

class Dialogs;
class ListView;
class QIODevice;

// Appends every line of the list file at path to list as one entry each. A missing
// file shows "File not found" and adds nothing. A file that cannot be opened or read
// throws Failure; the entries whose lines were read before stay, and the file is
// closed again on every way out.
void LoadListFile(ListView& list, const QString& path, Dialogs& dialogs);

// The reading part of LoadListFile, over a device opened for reading.
void AppendListEntries(ListView& list, QIODevice& file);

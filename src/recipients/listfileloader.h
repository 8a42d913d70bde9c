#pragma once

#include <QString>

class Dialogs;
class ListView;
class QIODevice;

// The largest list file read: far more addresses than anyone sends to, far less than
// would freeze the window.
constexpr qint64 ListFileLimitBytes = 16 * 1024 * 1024;

// Appends every line of the list file at path to list as one entry each. A missing
// file shows "File not found" and adds nothing. A file that cannot be opened or read
// throws Failure; the entries whose lines were read before stay, and the file is
// closed again on every way out. Only ordinary files up to ListFileLimitBytes are read:
// a pipe, a device or a larger file throws Failure before anything is read.
void LoadListFile(ListView& list, const QString& path, Dialogs& dialogs);

// The reading part of LoadListFile, over a device opened for reading. More than
// ListFileLimitBytes throws Failure.
void AppendListEntries(ListView& list, QIODevice& file);

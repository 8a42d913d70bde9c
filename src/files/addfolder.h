#pragma once

#include <QString>

class ListView;
class Procedure;

// Adds the matching files of one scanned folder (without its trailing separator) to
// the list: names starting with "~" and files that are exactly hidden + archive are
// left out. Statements 122 to 134 of "Add All Files In Folder".
void AddFolderFiles(Procedure& p, ListView& list, const QString& folder, const QString& pattern);

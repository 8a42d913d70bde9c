#pragma once

#include <QString>

class LeftOutNames;
class ListView;
class Procedure;

// Adds the matching files of one scanned folder (without its trailing separator) to
// the list: names starting with "~" and files that are exactly hidden + archive are
// left out, and names that are not text are counted in leftOut. Statements 122 to 134
// of "Add All Files In Folder".
void AddFolderFiles(Procedure& p, ListView& list, const QString& folder, const QString& pattern,
                    LeftOutNames& leftOut);

// The file pattern for an answer to the extension prompt. "txt", ".txt" and "*.txt"
// all mean the extension txt; "*" and "*.*" mean every file.
QString ExtensionPattern(const QString& answer);

#pragma once

#include <QString>

// A message body too long for a mail program's command line, written to a file the
// program reads instead: UTF-8, in a folder of its own beside the staged
// attachments, so it lives as long as they do (the program may read it late).
namespace BodyFile {

// Writes body and gives the file's path. Throws Failure.
QString write(const QString& body);

} // namespace BodyFile

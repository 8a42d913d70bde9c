#pragma once

#include <memory>
#include <QString>

class QFile;

// The component's own copy of an attached file, taken the moment it is attached, so that
// the program may delete or replace the source at once while every backend can still
// read the copy by its path.
namespace HeldCopy {

struct Copy
{
    std::shared_ptr<QFile> held; // open for reading while the copy is needed
    QString path;                // where the copy can be read by name
};

// Throws Failure with the system's reason when the source cannot be read.
Copy take(const QString& source);

} // namespace HeldCopy

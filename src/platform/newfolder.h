#pragma once

#include <QString>

// A new folder only the user may enter.
namespace NewFolder {

// Makes the folder; false when it exists already or cannot be made, with the
// system's reason in reason ("" when it exists already).
bool make(const QString& path, QString* reason);

} // namespace NewFolder

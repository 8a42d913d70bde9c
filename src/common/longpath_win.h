#pragma once

#include <QString>
#include <string>

namespace LongPath {

// The path as the wide Windows calls take it: absolute, with backslashes, and with the
// "\\?\" (or "\\?\UNC\") prefix when it is longer than the classic 260 characters.
std::wstring native(const QString& path);

} // namespace LongPath

#pragma once

#include <exiv2/exiv2.hpp>
#include <QString>

// The metadata library's view of a picture file, by a path of any characters. exiv2
// hands a narrow path to the C library as it is: on Windows that reads it in the ANSI
// code page, so there the path goes as wide characters.
namespace ExivFile {

// Throws Exiv2::AnyError when the file cannot be opened or is no picture it knows.
Exiv2::Image::AutoPtr open(const QString& path);

} // namespace ExivFile

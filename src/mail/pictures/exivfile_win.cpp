#include "exivfile.h"

namespace ExivFile {

Exiv2::Image::AutoPtr open(const QString& path)
{
    // The overload that opens through the wide file calls, and writes back through them.
    return Exiv2::ImageFactory::open(path.toStdWString());
}

} // namespace ExivFile

/*
 * Opens the file through exiv2 with the path in the local file-name encoding.
 */
#include "exivfile.h"

#include <QFile>

namespace ExivFile {

Exiv2::Image::AutoPtr open(const QString& path)
{
    return Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
}

} // namespace ExivFile

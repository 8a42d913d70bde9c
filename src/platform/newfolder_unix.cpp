/*
 * Creates the folder with mode 0700, so only its owner may enter, read or write it; the umask can
 * only narrow that.
 */
#include "newfolder.h"

#include <cerrno>
#include <cstring>
#include <QFile>
#include <sys/stat.h>

namespace NewFolder {

bool make(const QString& path, QString* reason)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        return true;
    *reason = errno == EEXIST ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace NewFolder

#include "outgoingfolder.h"

#include "failure.h"
#include "ownerlock.h"
#include "privatefiles.h"
#include "sharedcopy.h"

#include <list>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

namespace OutgoingFolder {
namespace {
// Present in a staged folder until a mail program has been given its copy.
const QString NotHandedOver = QStringLiteral(".not-handed-over");

// What identifies the data of a file: the same file, not changed since.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed = {};
    bool operator==(const Identity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

bool identify(const QString& path, Identity* identity)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    *identity = {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
    return true;
}

// A copy made in this process. Its folder is held until the copy is handed over, so a
// start of another process leaves it alone.
struct Staged
{
    Identity source;
    QString folder;
    QString path;
    int handedOver = 0;
    OwnerLock lock;
};

std::list<Staged>& stagedCopies()
{
    static std::list<Staged> copies;
    return copies;
}

std::list<Staged>::iterator find(const QString& path)
{
    auto& copies = stagedCopies();
    for (auto it = copies.begin(); it != copies.end(); ++it) {
        if (it->path == path)
            return it;
    }
    return copies.end();
}

void forget(std::list<Staged>::iterator staged)
{
    QDir(staged->folder).removeRecursively();
    stagedCopies().erase(staged);
}

// A new folder of its own under base, held by this process.
Staged newFolder(const QString& base)
{
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    for (int n = 1; n < 10000; ++n) {
        Staged staged;
        staged.folder = QStringLiteral("%1/%2-%3").arg(base, stamp).arg(n);
        // mkdir fails on an existing folder: each copy gets one of its own.
        if (::mkdir(QFile::encodeName(staged.folder).constData(), 0700) != 0)
            continue;
        staged.lock = OwnerLock::take(staged.folder);
        QFile marker(staged.folder + QLatin1Char('/') + NotHandedOver);
        if (staged.lock.isHeld() && marker.open(QIODevice::WriteOnly))
            return staged;
        QDir(staged.folder).removeRecursively();
    }
    throw Failure(QStringLiteral("Cannot create a folder in %1").arg(base));
}
} // namespace

QString root()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/outgoing");
}

QString stage(const QString& file, const QString& name)
{
    Identity source;
    if (!identify(file, &source))
        throw Failure(QStringLiteral("Cannot read the attachment %1").arg(name));
    auto& copies = stagedCopies();
    for (auto it = copies.begin(); it != copies.end();) {
        Identity copy;
        if (!identify(it->path, &copy) || copy.size != it->source.size) {
            it = copies.erase(it); // removed from outside meanwhile
            continue;
        }
        if (it->source == source && QFileInfo(it->path).fileName() == name)
            return it->path;
        ++it;
    }

    const QString base = root();
    if (const int error = PrivateFiles::makeFolder(base); error != 0)
        throw Failure(QStringLiteral("Cannot create the folder %1: %2")
                          .arg(base, PrivateFiles::reason(error)));
    Staged staged = newFolder(base);
    staged.source = source;
    staged.path = staged.folder + QLatin1Char('/') + name;
    try {
        SharedCopy::make(file, staged.path);
        // A link shares the archive's rights, which the archiver set by the umask.
        if (!PrivateFiles::restrictFile(staged.path))
            throw Failure(QStringLiteral("Cannot make %1 private").arg(staged.path));
    } catch (...) {
        QDir(staged.folder).removeRecursively();
        throw;
    }
    copies.push_back(std::move(staged));
    return copies.back().path;
}

void handOver(const QString& path)
{
    const auto staged = find(path);
    if (staged == stagedCopies().end() || staged->handedOver++ > 0)
        return;
    QFile::remove(staged->folder + QLatin1Char('/') + NotHandedOver);
    staged->lock.release();
}

void takeBack(const QString& path)
{
    const auto staged = find(path);
    if (staged != stagedCopies().end() && --staged->handedOver <= 0)
        forget(staged);
}

void removeOlderThan(std::chrono::days age)
{
    const QDateTime limit = QDateTime::currentDateTime().addDays(-age.count());
    const QFileInfoList folders =
        QDir(root()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        const QString path = folder.absoluteFilePath();
        if (folder.lastModified() < limit) {
            QDir(path).removeRecursively();
            continue;
        }
        if (!QFileInfo::exists(path + QLatin1Char('/') + NotHandedOver))
            continue;
        const OwnerLock lock = OwnerLock::take(path);
        if (lock.isHeld())
            QDir(path).removeRecursively();
    }
}

} // namespace OutgoingFolder

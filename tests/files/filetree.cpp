/*
 * Builds real folder trees inside a QTemporaryDir through direct system calls, and changes
 * file-system ids for access checks. Names given as text are converted with QFile::encodeName.
 * Names given as raw bytes are kept in two lists and removed by hand in the destructor: files
 * first, then folders in reverse order of creation, so each folder is empty when rmdir reaches it.
 * Each creating call checks its result with QVERIFY, which records a failure and returns from that
 * helper only, not from the calling test.
 */
#include "filetree.h"

#include <fcntl.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr uid_t Nobody = 65534;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}
} // namespace

FileTree::FileTree()
{
    ::chmod(encoded(m_root.path()).constData(), 0755);
}

FileTree::~FileTree()
{
    for (const QByteArray& raw : std::as_const(m_rawFiles))
        ::unlink(raw.constData());
    for (auto raw = m_rawFolders.crbegin(); raw != m_rawFolders.crend(); ++raw)
        ::rmdir(raw->constData());
}

QString FileTree::path(const QString& relative) const
{
    // An empty name gives the root itself. Any other name is joined below it.
    return relative.isEmpty() ? m_root.path() : m_root.filePath(relative);
}

void FileTree::folder(const QString& relative, int mode) const
{
    QVERIFY(QDir().mkpath(path(relative)));
    chmod(relative, mode);
}

void FileTree::file(const QString& relative, int mode) const
{
    QFile created(path(relative));
    QVERIFY2(created.open(QIODevice::WriteOnly), qPrintable(relative));
    created.write("content\n");
    created.close();
    chmod(relative, mode);
}

void FileTree::rawFolder(const QByteArray& relative)
{
    // The name is recorded before mkdir runs, so the destructor also tries rmdir on a folder that
    // failed to be made.
    m_rawFolders << encoded(m_root.path()) + '/' + relative;
    QVERIFY(::mkdir(m_rawFolders.last().constData(), 0755) == 0);
}

void FileTree::rawFile(const QByteArray& relative)
{
    m_rawFiles << encoded(m_root.path()) + '/' + relative;
    const int descriptor = ::open(m_rawFiles.last().constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(descriptor >= 0);
    ::close(descriptor);
}

void FileTree::link(const QString& relative, const QString& target) const
{
    QVERIFY(::symlink(encoded(target).constData(), encoded(path(relative)).constData()) == 0);
}

void FileTree::fifo(const QString& relative) const
{
    QVERIFY(::mkfifo(encoded(path(relative)).constData(), 0644) == 0);
}

void FileTree::chmod(const QString& relative, int mode) const
{
    QVERIFY(::chmod(encoded(path(relative)).constData(), mode_t(mode)) == 0);
}

QStringList systemOrder(const QString& folder, QDir::Filters kinds)
{
    QStringList names;
    QDirIterator it(folder, kinds | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    return names;
}

AsNobody::AsNobody()
{
    // A caller that is not root is left untouched. m_switched stays false, so the destructor
    // restores nothing.
    if (::geteuid() != 0)
        return;
    // Access checks use the file-system ids of the calling thread only; leaving id 0
    // also drops the capability to override permissions.
    ::setfsgid(Nobody);
    ::setfsuid(Nobody);
    m_switched = true;
}

AsNobody::~AsNobody()
{
    // Ids are restored in the reverse order of the switch: user first, then group.
    if (!m_switched)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
}

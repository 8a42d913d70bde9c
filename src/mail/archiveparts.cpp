/*
 * Builds the list of archives one archiver run left from the paths on its output, then answers per
 * part, counted from 1, for sizes, captions and the first stored file name, and deletes them all.
 * Every later call reads the paths fromRun gathered.
 */
#include "archiveparts.h"

#include "fileroutines.h"
#include "runandwait.h"
#include "systemnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unzip.h>

namespace {
// A ZIP archive's end-of-central-directory record without a comment.
constexpr qint64 EndRecordSize = 22;
} // namespace

ArchiveParts ArchiveParts::fromRun(const ProgramRun& run, const QString& archivePath)
{
    ArchiveParts parts;
    const QString folder = QFileInfo(archivePath).absolutePath();
    // Output order is kept; a trailing CR is cut so lines ended by CR LF still match the folder
    // test.
    for (const QByteArray& line : run.standardOutput.split('\n')) {
        // The archiver writes UTF-8 on every system, whatever the code page.
        const QString path = SystemNames::decode(line.endsWith('\r') ? line.chopped(1) : line);
        // Only archives beside the whole one are taken: nothing else is ever deleted.
        if (!path.isEmpty() && QFileInfo(path).absolutePath() == folder &&
            QFileInfo(path).isFile() && !parts.m_paths.contains(path))
            parts.m_paths << path;
    }
    // An archiver that names nothing still counts its single archive when that file exists.
    if (parts.m_paths.isEmpty() && QFileInfo(archivePath).isFile())
        parts.m_paths << archivePath;
    return parts;
}

qint64 ArchiveParts::size(int part) const
{
    return QFileInfo(path(part)).size();
}

qint64 ArchiveParts::wholeSize() const
{
    qint64 total = 0;
    for (int part = 1; part <= count(); ++part)
        total += size(part);
    // Example: three parts of 1000 bytes give 3000 − 2 × 22 = 2956; one part is taken whole.
    return total - (count() > 1 ? (count() - 1) * EndRecordSize : 0);
}

QString ArchiveParts::partSuffix(int part) const
{
    if (!isSplit())
        return QString();
    return QStringLiteral(" (part %1 of %2)").arg(part).arg(count());
}

QString ArchiveParts::partCaption(int part) const
{
    if (!isSplit())
        return QString();
    return QStringLiteral(", part %1 of %2").arg(part).arg(count());
}

QString ArchiveParts::firstFileName(int part) const
{
    unzFile archive = unzOpen64(QFile::encodeName(path(part)).constData());
    if (!archive)
        return QString();
    QString name;
    // Entries ending in "/" are folders and are passed over, so the first real file is returned; a
    // failed read ends the walk with what was found.
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK && name.isEmpty();
         status = unzGoToNextFile(archive)) {
        unz_file_info64 info;
        char entry[4096];
        if (unzGetCurrentFileInfo64(archive, &info, entry, sizeof entry, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        const QString entryName = QString::fromUtf8(entry);
        if (!entryName.endsWith(QLatin1Char('/')))
            name = entryName;
    }
    unzClose(archive);
    return name;
}

void ArchiveParts::removeAll()
{
    for (const QString& part : std::as_const(m_paths))
        Main::DeleteFileQuietly(part);
    m_paths.clear();
}

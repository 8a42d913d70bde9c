/*
 * Makes one job per picture found among the listed files, and later turns the jobs' outcomes into
 * the list the archiver packs. Each listed path becomes an Entry holding the indices of its jobs
 * in m_jobs; a folder also gets a mirror path under a numbered slot of the work folder.
 * packedFiles walks the entries in listing order and hands a folder to mirrored. The outcomes it
 * gets must be indexed like jobs(), since entry.jobs indexes both.
 */
#include "pictureplan.h"

#include "failure.h"
#include "glibfilename.h"
#include "mirrorentry.h"
#include "pictureformat.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <vips/vips.h>

namespace {
// Hidden and system entries are walked too, so the mirror carries everything the folder would;
// only the dot entries are skipped.
constexpr auto TreeFilters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Only these two outcomes wrote a copy that takes the original's place.
bool wroteCopy(const PictureOutcome& outcome)
{
    return outcome.kind == PictureOutcome::Cleaned || outcome.kind == PictureOutcome::MadeSmaller;
}

// Zero when the first bytes match no known kind or libvips cannot open the file, so libvips only
// opens files that look like pictures. The libvips error is cleared so it does not stay behind for
// later calls.
int longestSideOf(const QString& path)
{
    if (PictureFormat::of(path) == PictureFormat::Kind::None)
        return 0;
    VipsImage* image = vips_image_new_from_file(glibFileName(path).constData(), nullptr);
    if (!image) {
        vips_error_clear();
        return 0;
    }
    const int side = std::max(image->Xsize, image->Ysize);
    g_object_unref(image);
    return side;
}
} // namespace

PicturePlan::PicturePlan(const QStringList& files, const QString& workFolder)
{
    const QDir work(workFolder);
    for (const QString& file : files) {
        Entry entry{file, {}, {}};
        const QFileInfo info(file);
        // Slots are numbered from 1 in listing order. The third entry's files, for example, go
        // under workFolder/3, so two listed folders with the same name never share a mirror.
        const QString slot = work.filePath(QString::number(m_entries.size() + 1));
        // Each job's index is stored in the entry, and that index later picks the outcome. Every
        // picture-named file gets a job, but only those whose first bytes are a known kind count
        // toward totalBytes.
        const auto add = [&](const QString& source, const QString& targetFolder) {
            entry.jobs.append(m_jobs.size());
            m_jobs.append({source, targetFolder});
            if (PictureFormat::of(source) != PictureFormat::Kind::None)
                m_totalBytes += QFileInfo(source).size();
        };
        if (info.isDir()) {
            // Named as the archiver names a folder argument: its last component, or the
            // name of the folder that "." or ".." stands for.
            QString name = QFileInfo(QDir::cleanPath(file)).fileName();
            // "photos/." cleans to "photos", but "." or ".." alone stay as they are, so the
            // folder's own name is taken from its canonical path.
            if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
                name = QFileInfo(info.canonicalFilePath()).fileName();
            entry.mirror = QDir(slot).filePath(name);
            const QDir root(file);
            QDirIterator it(file, TreeFilters, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo found(it.next());
                // A picture keeps its place below the folder: root/a/b.jpg gets the target folder
                // mirror/a.
                if (found.isFile() && PictureCopier::isPictureName(found.fileName()))
                    add(found.filePath(),
                        QDir(entry.mirror).filePath(root.relativeFilePath(found.path())));
            }
        } else if (info.isFile() && PictureCopier::isPictureName(file)) {
            // A single picture's copy goes straight into its slot; its entry has no mirror.
            add(file, slot);
        }
        // Every listed path gets an entry, even one that is no picture, so packedFiles can give
        // each its place in order.
        m_entries.append(entry);
    }
}

bool PicturePlan::anyLargerThan(int side) const
{
    // The copier is initialized before longestSideOf opens images with libvips. The loop returns
    // at the first picture over side, so the remaining files are not opened.
    PictureCopier::initialize();
    for (const PictureJob& job : m_jobs)
        if (longestSideOf(job.source) > side)
            return true;
    return false;
}

QStringList PicturePlan::packedFiles(const QList<PictureOutcome>& outcomes) const
{
    QStringList files;
    for (const Entry& entry : m_entries) {
        // An entry without a mirror is a single file. It is kept as listed when it has no job,
        // replaced by its job's packed path, or dropped when that picture was left out.
        if (entry.mirror.isEmpty()) {
            if (entry.jobs.isEmpty())
                files << entry.path;
            else if (outcomes.at(entry.jobs.first()).kind != PictureOutcome::LeftOut)
                files << outcomes.at(entry.jobs.first()).packedPath;
            continue;
        }
        files << mirrored(entry, outcomes);
    }
    return files;
}

// The folder itself when none of its pictures has a copy or is left out; else its
// mirror, completed with links to everything else. Throws Failure when the mirror cannot
// be made: the folder itself would carry what its copies leave out.
QStringList PicturePlan::mirrored(const Entry& entry, const QList<PictureOutcome>& outcomes) const
{
    // These are the sources that must not show in the mirror: those replaced by a copy and those
    // left out.
    QSet<QString> copied;
    for (qsizetype job : entry.jobs) {
        const PictureOutcome& outcome = outcomes.at(job);
        if (wroteCopy(outcome) || outcome.kind == PictureOutcome::LeftOut)
            copied.insert(m_jobs.at(job).source);
    }
    // With nothing replaced or left out, the folder is packed as it is and no mirror is made.
    if (copied.isEmpty())
        return {entry.path};
    const QDir root(entry.path);
    const QDir mirror(entry.mirror);
    // The mirror's root is made first. Any failed step ends the walk and leads to Failure.
    bool complete = mirror.mkpath(QStringLiteral("."));
    QDirIterator it(entry.path, TreeFilters, QDirIterator::Subdirectories);
    while (complete && it.hasNext()) {
        const QFileInfo found(it.next());
        // A job's target folder lies inside the mirror, so a copy already holds this place; a
        // left-out picture simply has none.
        if (copied.contains(found.filePath()))
            continue;
        const QString place = mirror.filePath(root.relativeFilePath(found.filePath()));
        // Real folders are recreated. Files and symbolic links, including links to folders, go to
        // MirrorEntry::make.
        if (found.isDir() && !found.isSymLink())
            complete = mirror.mkpath(place);
        else
            complete = MirrorEntry::make(found, place);
    }
    if (!complete)
        throw Failure(
            QStringLiteral("The copies of the pictures in %1 could not be laid out in %2.")
                .arg(QDir::toNativeSeparators(entry.path), QDir::toNativeSeparators(entry.mirror)));
    return {entry.mirror};
}

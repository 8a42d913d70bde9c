#pragma once

#include "picturebatch.h"

#include <QList>
#include <QString>
#include <QStringList>

// The pictures among the files of a run, and the files the archiver gets once copies
// of them are made. A picture listed on its own is replaced by its copy; a listed
// folder that holds a copy is mirrored in the work folder (its other files linked to
// the originals), so every copy is packed under the original's name and place.
class PicturePlan
{
public:
    PicturePlan(const QStringList& files, const QString& workFolder);

    const QList<PictureJob>& jobs() const { return m_jobs; }
    qint64 totalBytes() const { return m_totalBytes; }
    // True when a picture is more than side pixels on its longest side.
    bool anyLargerThan(int side) const;

    // The files to pack given the outcomes of jobs(), in the same order as the files.
    // Throws Failure when a folder's copies cannot be laid out beside its other files.
    QStringList packedFiles(const QList<PictureOutcome>& outcomes) const;

private:
    struct Entry
    {
        QString path;
        QString mirror; // for a folder: where its mirror goes
        QList<qsizetype> jobs;
    };
    QStringList mirrored(const Entry& entry, const QList<PictureOutcome>& outcomes) const;

    QList<Entry> m_entries;
    QList<PictureJob> m_jobs;
    qint64 m_totalBytes = 0;
};

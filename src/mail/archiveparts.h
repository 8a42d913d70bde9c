#pragma once

#include <QString>
#include <QStringList>

struct ProgramRun;

// The archives one archiver run wrote: the whole archive alone, or its numbered
// parts "Files (part k of n).zip" beside it, each a complete archive of its own.
class ArchiveParts
{
public:
    ArchiveParts() = default;
    // The archives the archiver named on its standard output, one a line, that exist;
    // without such lines, the archive at archivePath when it exists.
    static ArchiveParts fromRun(const ProgramRun& run, const QString& archivePath);

    bool isEmpty() const { return m_paths.isEmpty(); }
    int count() const { return static_cast<int>(m_paths.size()); }
    bool isSplit() const { return m_paths.size() > 1; }
    // Counted from 1.
    const QString& path(int part) const { return m_paths.at(part - 1); }
    qint64 size(int part) const;
    // About the size of the whole archive: the parts together, less the end record
    // that each part beyond the first adds.
    qint64 wholeSize() const;

    // " (part 2 of 3)" for a split run, "" otherwise: for subjects.
    QString partSuffix(int part) const;
    // ", part 2 of 3" for a split run, "" otherwise: for the bar's caption.
    QString partCaption(int part) const;

    // The name of the first file stored in the part, or "" when it holds none or
    // cannot be read.
    QString firstFileName(int part) const;

    // Deletes every archive, quietly; the list is empty afterwards.
    void removeAll();

private:
    QStringList m_paths;
};

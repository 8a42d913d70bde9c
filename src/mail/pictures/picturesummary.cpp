/*
 * Turns the outcomes of a run's pictures into the lines of the closing message. One pass files
 * each outcome under at most one list of names, and sums the counts and sizes of those read
 * without a problem. Lines then come in a fixed order: what was done, the unreadable, the
 * unreadable but cleaned, the too large, and those left out.
 */
#include "picturesummary.h"

#include "mailsettings.h"

#include <QFileInfo>

namespace PictureSummary {
namespace {
// Past this many, a list of pictures names how many more there are.
constexpr qsizetype ListedPictures = 10;

QStringList shortList(const QStringList& names)
{
    // With 13 names, more is 3, so the first 10 are listed and then "… and 3 more"; 10 or fewer
    // come back whole.
    const qsizetype more = names.size() - ListedPictures;
    if (more <= 0)
        return names;
    return names.mid(0, ListedPictures) << QStringLiteral("… and %1 more").arg(more);
}
} // namespace

QString text(const QList<PictureOutcome>& outcomes)
{
    int smaller = 0;
    int cleaned = 0;
    bool changed = false;
    qint64 before = 0;
    qint64 after = 0;
    QStringList unreadable, unreadableCleaned, tooLarge, notPacked;
    for (const PictureOutcome& outcome : outcomes) {
        // Any outcome that is not Unchanged, or that has a problem, gives something to report. A
        // run with neither gets an empty text.
        changed |= outcome.kind != PictureOutcome::Unchanged || outcome.problem;
        const QString name = QFileInfo(outcome.packedPath).fileName();
        // The order of the checks names each picture once: left out first, then too large,
        // unreadable and damaged.
        if (outcome.kind == PictureOutcome::LeftOut)
            notPacked
                << QStringLiteral("%1: not packed: its details could not be removed").arg(name);
        else if (outcome.problem == PictureOutcome::TooLarge)
            tooLarge << name;
        else if (outcome.kind == PictureOutcome::Unreadable)
            unreadable << name;
        else if (outcome.problem == PictureOutcome::Damaged)
            unreadableCleaned << name;
        // Only pictures that were read count: a large file that is no picture would
        // swamp the sizes.
        if (outcome.problem == PictureOutcome::None) {
            before += outcome.originalBytes;
            after += outcome.packedBytes;
            smaller += outcome.kind == PictureOutcome::MadeSmaller;
            cleaned += outcome.kind == PictureOutcome::Cleaned;
        }
    }
    if (!changed)
        return {};
    QStringList lines;
    // What was done to the pictures that were read; the sizes when they were made smaller.
    QStringList done;
    if (smaller > 0)
        done << QStringLiteral("%1 made smaller").arg(smaller);
    if (cleaned > 0)
        done << (cleaned == 1 ? QStringLiteral("1 packed without its details")
                              : QStringLiteral("%1 packed without their details").arg(cleaned));
    // Sizes are added only when some were made smaller, as in "Pictures: 2 made smaller, 1 packed
    // without its details, 12 MB → 3 MB".
    if (smaller > 0)
        done << QStringLiteral("%1 → %2").arg(MailSettings::megabytes(before),
                                              MailSettings::megabytes(after));
    if (!done.isEmpty())
        lines << QStringLiteral("Pictures: ") + done.join(QStringLiteral(", "));
    const auto add = [&](const QString& heading, const QStringList& names) {
        if (!names.isEmpty())
            lines << heading + shortList(names).join(QStringLiteral(", "));
    };
    add(QStringLiteral("Packed unchanged, could not be read as pictures: "), unreadable);
    add(QStringLiteral("Packed without their details, could not be read as pictures: "),
        unreadableCleaned);
    add(QStringLiteral("Packed at their own size, too large to make smaller: "), tooLarge);
    // Each left-out line carries its own reason, so these go on lines of their own without a
    // heading, the "… and N more" line included.
    if (!notPacked.isEmpty())
        lines << shortList(notPacked);
    return lines.join(QLatin1Char('\n'));
}

// True at the first LeftOut outcome; false for an empty list.
bool leftOut(const QList<PictureOutcome>& outcomes)
{
    for (const PictureOutcome& outcome : outcomes)
        if (outcome.kind == PictureOutcome::LeftOut)
            return true;
    return false;
}

} // namespace PictureSummary

#include "preparepictures.h"

#include "dialogs.h"
#include "mailsettings.h"
#include "picturebatch.h"
#include "pictureplan.h"
#include "picturequestion.h"
#include "picturesettings.h"
#include "progressbar.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// Past this many, the list of unreadable pictures names how many more there are.
constexpr qsizetype ListedPictures = 10;
} // namespace

PreparePictures::PreparePictures(Settings& settings, Dialogs& dialogs, const QString& workFolder)
    : m_settings(settings), m_dialogs(dialogs),
      m_workFolder(QDir(workFolder).filePath(QStringLiteral("pictures")))
{
}

std::optional<QStringList> PreparePictures::run(const QStringList& files, ProgressBar& bar,
                                                const std::function<bool()>& stop)
{
    using PictureSettings::Size;
    const PicturePlan plan(files, m_workFolder);
    if (plan.jobs().isEmpty())
        return files;
    const bool keepDetails = PictureSettings::keepDetails(m_settings);
    Size size = PictureSettings::size(m_settings);
    if (size == Size::Ask) {
        size = Size::Original;
        if (plan.anyLargerThan(PictureSettings::longestSide(Size::Small))) {
            const auto answer =
                PictureQuestion::ask(m_dialogs, int(plan.jobs().size()), plan.totalBytes(),
                                     keepDetails, PictureSettings::lastAnswer(m_settings));
            if (!answer)
                return std::nullopt;
            size = *answer;
            PictureSettings::rememberAnswer(m_settings, size);
        }
    }
    if (size == Size::Original && keepDetails)
        return files;

    const QString barText = bar.barText();
    const int barValue = bar.value();
    const int count = int(plan.jobs().size());
    const PictureCopier copier(PictureSettings::longestSide(size), keepDetails);
    m_outcomes = PictureBatch::run(
        copier, plan.jobs(),
        [&](int done) {
            bar.setBarValue(done * 100 / count);
            bar.setBarText(QStringLiteral("Making pictures smaller: %1 of %2")
                               .arg(std::min(done + 1, count))
                               .arg(count));
            QCoreApplication::processEvents();
        },
        stop);
    bar.setBarValue(barValue);
    bar.setBarText(barText);
    if (stop())
        return std::nullopt;
    return plan.packedFiles(m_outcomes);
}

QString PreparePictures::summary() const
{
    int smaller = 0;
    bool changed = false;
    qint64 before = 0;
    qint64 after = 0;
    QStringList unreadable;
    for (const PictureOutcome& outcome : m_outcomes) {
        before += outcome.originalBytes;
        after += outcome.packedBytes;
        smaller += outcome.kind == PictureOutcome::MadeSmaller;
        changed |= outcome.kind != PictureOutcome::Unchanged;
        if (outcome.kind == PictureOutcome::Unreadable)
            unreadable << QFileInfo(outcome.packedPath).fileName();
    }
    if (!changed)
        return {};
    QString text = QStringLiteral("Pictures: %1 made smaller, %2 → %3")
                       .arg(smaller)
                       .arg(MailSettings::megabytes(before), MailSettings::megabytes(after));
    if (!unreadable.isEmpty()) {
        const qsizetype more = unreadable.size() - ListedPictures;
        if (more > 0)
            unreadable = unreadable.mid(0, ListedPictures)
                         << QStringLiteral("… and %1 more").arg(more);
        text += QStringLiteral("\nPacked unchanged, could not be read as pictures: ") +
                unreadable.join(QStringLiteral(", "));
    }
    return text;
}

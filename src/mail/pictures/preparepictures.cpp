/*
 * Settles how the listed pictures go out and makes their copies. A PicturePlan turns the files
 * into jobs in the pictures folder. The size comes from the settings or, for Ask, from a question
 * that is put only when a picture is large. PictureBatch then runs the jobs while the progress bar
 * counts them. The outcomes stay in m_outcomes, which summary() and leftOut() read, so those
 * report on the last run() that reached the batch.
 */
#include "preparepictures.h"

#include "dialogs.h"
#include "failure.h"
#include "mailsettings.h"
#include "picturebatch.h"
#include "pictureplan.h"
#include "picturequestion.h"
#include "picturesettings.h"
#include "picturesummary.h"
#include "progressbar.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Copies are made in a folder named pictures inside the run's work folder.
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
    // Ask falls back to Original, and the question is put only when some picture is larger than
    // the Small size's longest side.
    if (size == Size::Ask) {
        size = Size::Original;
        if (plan.anyLargerThan(PictureSettings::longestSide(Size::Small))) {
            const auto answer =
                PictureQuestion::ask(m_dialogs, int(plan.jobs().size()), plan.totalBytes(),
                                     keepDetails, PictureSettings::lastAnswer(m_settings));
            if (!answer)
                return std::nullopt;
            size = *answer;
            remember(size);
        }
    }
    // Full size with details kept leaves nothing to change, so the listed files go as they are.
    if (size == Size::Original && keepDetails)
        return files;

    // The bar's own text and value are put back once the batch ends.
    const QString barText = bar.barText();
    const int barValue = bar.value();
    const int count = int(plan.jobs().size());
    const PictureCopier copier(PictureSettings::longestSide(size), keepDetails);
    m_outcomes = PictureBatch::run(
        copier, plan.jobs(),
        [&](int done) {
            // The percent done: 3 of 12 gives 25. count is above zero because the plan has jobs.
            // The text names the picture in hand, capped so that 12 done reads 12 of 12.
            bar.setBarValue(done * 100 / count);
            bar.setBarText(QStringLiteral("Making pictures smaller: %1 of %2")
                               .arg(std::min(done + 1, count))
                               .arg(count));
            // Lets the bar repaint and lets stop() change while the batch runs.
            QCoreApplication::processEvents();
        },
        stop);
    bar.setBarValue(barValue);
    bar.setBarText(barText);
    if (stop())
        return std::nullopt;
    QStringList packed = plan.packedFiles(m_outcomes);
    if (packed.isEmpty()) {
        // Every file was a picture left out: there is no archive to send.
        m_dialogs.plainMessage(QStringLiteral("Nothing was packed, so no message was made.\n\n") +
                               summary());
        return std::nullopt;
    }
    return packed;
}

// An answer the settings cannot keep still holds for this run.
void PreparePictures::remember(PictureSettings::Size answer)
{
    try {
        PictureSettings::rememberAnswer(m_settings, answer);
    } catch (const Failure& failure) {
        // A failure to save is told only when firstNotice returns true for this notice.
        if (m_settings.firstNotice(QStringLiteral("settings not saved")))
            m_dialogs.plainMessage(failure.description() +
                                   QStringLiteral(" The size chosen holds for this run."));
    }
}

QString PreparePictures::summary() const
{
    return PictureSummary::text(m_outcomes);
}

bool PreparePictures::leftOut() const
{
    return PictureSummary::leftOut(m_outcomes);
}

#pragma once

#include "picturecopier.h"

#include <functional>
#include <QList>
#include <QString>

// One picture to copy and the folder its copy goes into.
struct PictureJob
{
    QString source;
    QString targetFolder;
};

// Copies pictures on every core, two pictures decoded whole at once only while their
// pixels fit a memory budget. The caller's thread waits and shows progress.
namespace PictureBatch {

// Runs copier over jobs; every pass of the wait (about ten a second) calls progress
// with the number done. Stops taking new pictures once stop() is true; the outcomes of
// pictures not started then are Unchanged. Outcomes are in the order of jobs.
QList<PictureOutcome> run(const PictureCopier& copier, const QList<PictureJob>& jobs,
                          const std::function<void(int done)>& progress,
                          const std::function<bool()>& stop);

} // namespace PictureBatch

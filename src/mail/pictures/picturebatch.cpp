#include "picturebatch.h"

#include "picturequeue.h"

#include <atomic>
#include <QFileInfo>
#include <QThread>
#include <thread>
#include <vector>
#include <vips/vips.h>

namespace PictureBatch {
namespace {
// Pictures decoded whole (HEIC above all) run two at a time only while their pixels
// together stay within this; the process's own needs come on top.
constexpr qint64 HeldBytesBudget = qint64(240) << 20;
} // namespace

QList<PictureOutcome> run(const PictureCopier& copier, const QList<PictureJob>& jobs,
                          const std::function<void(int done)>& progress,
                          const std::function<bool()>& stop)
{
    PictureCopier::initialize();
    // One slot per picture, each written by one worker only.
    std::vector<PictureOutcome> made(jobs.size());
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const qint64 bytes = QFileInfo(jobs.at(i).source).size();
        made[i] = {PictureOutcome::Unchanged, jobs.at(i).source, bytes, bytes};
    }
    PictureQueue queue(jobs.size(), HeldBytesBudget,
                       [&](qsizetype i) { return copier.heldBytes(jobs.at(i).source); });
    std::atomic<int> done{0};
    const auto work = [&] {
        while (const std::optional<qsizetype> i = queue.take()) {
            made[*i] = copier.copy(jobs.at(*i).source, jobs.at(*i).targetFolder);
            queue.finished(*i);
            ++done;
        }
        vips_thread_shutdown();
    };
    const int threads = std::max(1, std::min(QThread::idealThreadCount(), int(jobs.size())));
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back(work);
        while (done < jobs.size()) {
            if (stop()) {
                queue.stop(); // the workers end once their current picture is made
                break;
            }
            progress(done);
            QThread::msleep(100);
        }
    }
    progress(done);
    const QList<PictureOutcome> outcomes(made.begin(), made.end());
    return outcomes;
}

} // namespace PictureBatch

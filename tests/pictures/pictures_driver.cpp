// Makes the copies of the pictures named on the command line into a folder, as a run
// does (longest side, details removed, every core), and prints the time and peak memory.
#include "picturebatch.h"

#include <cstdio>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <sys/resource.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: pictures_driver LONGEST_SIDE OUTPUT_FOLDER PICTURE...\n");
        return 16;
    }
    const PictureCopier copier(arguments.at(1).toInt(), false);
    QList<PictureJob> jobs;
    for (const QString& picture : arguments.mid(3))
        jobs.append({picture, arguments.at(2) + '/' + QFileInfo(picture).completeBaseName()});
    QElapsedTimer timer;
    timer.start();
    const QList<PictureOutcome> outcomes = PictureBatch::run(
        copier, jobs, [](int) {}, [] { return false; });
    const double seconds = timer.elapsed() / 1000.0;
    int unreadable = 0;
    int tooLarge = 0;
    for (const PictureOutcome& outcome : outcomes) {
        unreadable += outcome.kind == PictureOutcome::Unreadable;
        tooLarge += outcome.problem == PictureOutcome::TooLarge;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.3f pictures=%d unreadable=%d toolarge=%d peak_mb=%ld\n", seconds,
                int(outcomes.size()), unreadable, tooLarge, usage.ru_maxrss / 1024);
    return unreadable == 0 ? 0 : 1;
}

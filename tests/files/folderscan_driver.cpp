// Runs "Add All Files In Folder" on one folder with the real window and scripted
// answers ("*" and the folder), and prints how long it took from the click to the
// filled list, how many entries it added, and the process's peak memory.
//
// folderscan_driver FOLDER

#include "filelisthandlers.h"
#include "form1.h"
#include "listview.h"
#include "testservices.h"
#include "wiring.h"

#include <cstdio>
#include <ctime>
#include <QApplication>
#include <QElapsedTimer>
#include <sys/resource.h>

namespace {
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: folderscan_driver FOLDER\n");
        return 2;
    }
    TestServices test;
    Form1 form;
    ConnectHandlers(form, test.services());
    form.show();
    QApplication::processEvents();

    test.dialogs.expectInput(QString(), QStringLiteral("*"));
    test.folderBrowser.answers << QString::fromLocal8Bit(argv[1]);
    QElapsedTimer clock;
    const double cpuBefore = cpuSeconds();
    clock.start();
    PushButton1_Click(form, test.services());
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    QApplication::processEvents();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.3f cpu_seconds=%.3f entries=%d peak_mb=%.1f\n", seconds, cpu,
                form.listView1()->count(), usage.ru_maxrss / 1024.0);
    return test.dialogs.allShown() ? 0 : 1;
}

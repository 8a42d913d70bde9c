#include "runandwait.h"

#include "childprocess.h"
#include "failure.h"
#include "progressbar.h"
#include "showntext.h"
#include "systemnames.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {
constexpr int TicksBeforeCaption = 50;
constexpr int TicksPerValueStep = 150;

// Whole numbers from halves go to the even neighbour, as the classic runtime rounded.
double roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5)
        return floor + 1;
    if (fraction < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1;
}

// The system's error number for a start that failed: the one whose text is the reason
// given, else the likeliest from what lies at the program's path.
int startErrorNumber(const QString& program, const QString& reason)
{
    for (int number = 1; number < 256; ++number) {
        if (QString::fromLocal8Bit(std::strerror(number)) == reason)
            return number;
    }
    const QFileInfo info(program);
    if (!info.exists())
        return ENOENT;
    if (!info.isFile() || !info.isExecutable())
        return EACCES;
    return ENOEXEC;
}

// Qt words a failed start as "execve: Argument list too long"; the part after the
// call's name is the system's own reason.
QString systemReason(const QString& errorString)
{
    const qsizetype colon = errorString.lastIndexOf(QStringLiteral(": "));
    return colon < 0 ? errorString : errorString.mid(colon + 2);
}

QString lastLine(const QByteArray& output)
{
    // UTF-8, as the archiver writes it on every system.
    const QStringList lines =
        SystemNames::decode(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString trimmed = line->trimmed();
        if (!trimmed.isEmpty())
            return ShownText::fromOutside(trimmed);
    }
    return QString();
}

void processEvents()
{
    QCoreApplication::processEvents();
}

void showWaiting(ProgressBar& bar, const QString& baseCaption, int ticks, int startValue,
                 int itemCount)
{
    processEvents();
    const int waited = ticks - TicksBeforeCaption;
    bar.setBarText(baseCaption + (baseCaption.isEmpty() ? QString() : QStringLiteral(", ")) +
                   QStringLiteral("Please wait.. ") + QString::number(waited));
    if (waited % TicksPerValueStep == 0)
        bar.setBarValue(WaitingValue(waited / TicksPerValueStep, startValue, itemCount));
    processEvents();
}

// Asks the program to end (our archiver then removes its partial archive), and ends it
// outright when it does not.
void endProgram(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(-1);
    }
}
} // namespace

int ValidWindowStyle(std::optional<int> windowStyle)
{
    if (!windowStyle || *windowStyle < 0 || *windowStyle > 6)
        return 6;
    return *windowStyle;
}

double WaitingValue(int k, int startValue, int itemCount)
{
    if (itemCount == 0)
        throw Failure(QStringLiteral("Division by zero"), 11);
    const double share = 100.0 / itemCount;
    const double step = roundHalfEven(share / 10);
    const double limit = roundHalfEven(share + startValue - step);
    const double value = k * step + startValue;
    return value >= limit ? limit : value;
}

ProgramRun RunAndWait(const QString& program, const QStringList& arguments,
                      std::optional<int> windowStyle, ProgressBar* bar, const QString& baseCaption,
                      int startValue, int itemCount, std::chrono::milliseconds passInterval,
                      const std::function<bool()>& stopRequested, const QByteArray& standardInput)
{
    ValidWindowStyle(windowStyle);
    ProgramRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (standardInput.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    ChildProcess::endWithParent(process);
    process.start();
    if (!process.waitForStarted()) {
        run.startError = systemReason(process.errorString());
        run.result = startErrorNumber(program, run.startError) + ProgramRun::StartFailureBase;
        return run;
    }
    run.started = true;
    if (!standardInput.isEmpty()) {
        // Queued, not written here: the pipe takes what the program reads, and the
        // rest goes out in the passes below. The input closes once all of it is out.
        process.write(standardInput);
        process.closeWriteChannel();
    }

    int ticks = 0;
    bool running = true;
    do {
        // The state is read at the start of a pass and tested at its end, so the wait
        // ends in the pass after the program's end and never before one whole pass.
        running = !process.waitForFinished(0) && process.state() != QProcess::NotRunning;
        processEvents();
        QThread::msleep(static_cast<unsigned long>(passInterval.count()));
        if (bar) {
            processEvents();
            ++ticks;
            if (ticks >= TicksBeforeCaption)
                showWaiting(*bar, baseCaption, ticks, startValue, itemCount);
            processEvents();
        }
        processEvents();
        if (running && stopRequested && stopRequested()) {
            endProgram(process);
            run.stopped = true;
            return run;
        }
    } while (running);

    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.result = run.crashed ? -1 : process.exitCode();
    run.lastErrorLine = lastLine(process.readAllStandardError());
    run.standardOutput = process.readAllStandardOutput();
    if (bar)
        bar->setBarText(baseCaption.isEmpty() ? ProgressBar::RestingText : baseCaption);
    return run;
}

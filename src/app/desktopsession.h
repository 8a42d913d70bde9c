#pragma once

#include "commandline.h"
#include "leftoutnotice.h"
#include "singleinstance.h"

#include <memory>
#include <optional>
#include <QList>
#include <QUrl>

class Form1;
struct Services;

// The program's place in the user's desktop session: the files and folders named on its
// command line, and the one window per session that later starts and the desktop hand
// their files to. Everything handed over before the window is first shown waits until
// it is, then comes in the order it arrived, the command line's own files first.
class DesktopSession
{
public:
    // arguments: the program's own, without its name and the toolkit's options.
    DesktopSession(const QString& applicationId, const QStringList& arguments,
                   const QString& workingFolder);

    // An exit code when this start ends here: the command line was not understood, or
    // its files went to the window already open. Otherwise the program goes on to open
    // its window.
    std::optional<int> start();

    // From now on requests go to this window.
    void serve(Form1& form, Services& services);
    // The window is up: lists what waited, the command line's own files first.
    void windowShown();

    // --help and --version need no window and no display: answered before the toolkit
    // starts. The exit code when answered.
    static std::optional<int> answerWithoutWindow(int argc, char* argv[]);

private:
    void open(const QList<QUrl>& urls);
    void activate();

    CommandLine m_commandLine;
    QList<QUrl> m_commandLineUrls;
    SingleInstance m_instance;
    Form1* m_form = nullptr;
    std::unique_ptr<LeftOutNotice> m_leftOut;
    bool m_windowShown = false;
    QList<QUrl> m_waiting;
};

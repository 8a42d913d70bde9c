#pragma once

#include "form1.h"
#include "testservices.h"

#include <functional>
#include <QStringList>
#include <QTimer>

inline const QStringList Recipients = {"ann@example.org", "bob@example.org", "cy@example.org"};

// The real window with its real handlers over test services, two files and three
// recipients listed; the archiver beside the program waits a second before it packs,
// so that the user can act during the run.
struct RunningWindow
{
    RunningWindow();
    QString pidFile() const { return services.tempPath("archiver.pid"); }
    void start();
    // Runs action after the first message has been opened, or (atFirstMessage false)
    // while the archiver runs.
    void whenRunning(bool atFirstMessage, std::function<void()> action);
    // What the drafts hold: address | subject | body | the archive's entries.
    QStringList messages() const;
    static QString expected(const QString& to);

    TestServices services;
    Form1 form;

private:
    QTimer m_timer;
};

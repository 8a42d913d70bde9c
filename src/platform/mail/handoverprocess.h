#pragma once

#include "failure.h"

#include <QString>
#include <QStringList>
#include <sys/types.h>

// One hand-over process, in a session of its own (it may become the mail program and
// outlive us), its standard error kept in an unnamed file for the reason of a failure.
class HandOverProcess
{
public:
    // Throws HandOver::NotStarted when the program cannot be started.
    HandOverProcess(const QString& program, const QStringList& arguments);
    ~HandOverProcess();
    HandOverProcess(const HandOverProcess&) = delete;
    HandOverProcess& operator=(const HandOverProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Whether it has ended; the process is reaped then.
    bool ended();
    bool succeeded() const;
    // How it ended, with the last line it wrote to standard error.
    QString howItEnded() const;
    // Asks it to end, and ends it outright when it does not within a moment. Only for a
    // process known not to be the mail program itself.
    void end();

private:
    QString lastErrorLine() const;

    pid_t m_pid = -1;
    int m_errors = -1;
    bool m_ended = false;
    int m_status = 0;
};

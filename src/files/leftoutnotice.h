#pragma once

#include <QStringList>
#include <QTimer>

class Dialogs;

// Tells the user which handed-over paths were left out. Hand-overs arrive from outside
// at any pace, hundreds at once from a script; the names of all that arrive while a
// message waits to be shown or is open go into one message, shown when that one is
// closed, instead of one box each.
class LeftOutNotice
{
public:
    explicit LeftOutNotice(Dialogs& dialogs);

    // Shows the names of missing files and refused links from the event loop, with any
    // that come before then.
    void gather(const QStringList& missing, const QStringList& refused = {});

private:
    void showGathered();

    Dialogs& m_dialogs;
    QStringList m_gathered;
    QStringList m_gatheredRefused;
    QTimer m_show;
    bool m_showing = false;
};

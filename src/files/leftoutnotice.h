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

    // Shows names from the event loop, with any that come before then.
    void gather(const QStringList& names);

private:
    void showGathered();

    Dialogs& m_dialogs;
    QStringList m_gathered;
    QTimer m_show;
    bool m_showing = false;
};

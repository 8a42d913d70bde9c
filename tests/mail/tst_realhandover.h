#pragma once

#include <QObject>

// The built program under a real X server and a session bus of its own, handing a message
// to a mail program that never answers: closing the window or a signal ends it at once.
class RealHandOverTest : public QObject
{
    Q_OBJECT
private slots:
    void endsDuringAHandOver_data();
    void endsDuringAHandOver();
};

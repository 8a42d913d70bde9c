#pragma once

#include <QList>
#include <QString>

class Dialogs;

// The "Application Error" boxes of one run's messages. While every message so far has
// failed, and for one and the same reason, their boxes are held back: a run whose
// messages all fail alike ends with one plain message giving that reason, not a box per
// recipient. Once a message is made or a failure differs, the held boxes are shown, and
// any later ones at once.
class MessageFailures
{
public:
    MessageFailures(Dialogs& dialogs, const QString& location);

    // description is the box's text, naming the recipient; reason is the same without it.
    void failed(int line, const QString& description, const QString& reason);
    void messageMade();

private:
    void showHeld();

    struct Box
    {
        int line;
        QString description;
    };
    Dialogs& m_dialogs;
    QString m_location;
    bool m_holding = true;
    QString m_heldReason;
    QList<Box> m_held;
};

#pragma once

#include <QString>
#include <QStringList>

class Form1;

// What one run sends, taken from the window when Start is pressed: the user may go on
// changing the lists and texts while the run works, and none of that changes the run.
struct RunSnapshot
{
    QStringList files;
    // The recipient entries to compose for, in list order; empty and blank entries are
    // left out and only counted.
    QStringList recipients;
    int blankRecipients = 0;
    QString subject;
    QString body;

    static RunSnapshot take(const Form1& form);
};

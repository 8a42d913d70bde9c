#pragma once

#include <QObject>

// What the command line asks for: a table of argument lists.
class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

// Files handed over from outside the window: paths made absolute, sorted into present and
// left out, listed as a drop lists them, and the one message.
class HandedOverFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void absolutePath_data();
    void absolutePath();
    void dotDotAfterLinkKeepsItsTarget();
    void listedInOrderWithOneMessage_data();
    void listedInOrderWithOneMessage();
    void longListOfMissingIsCut();
    void manyHandOversGiveOneMessage();
    void nameThatIsNotUtf8IsKept();
};

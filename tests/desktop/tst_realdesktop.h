#pragma once

#include <QObject>

// The built program in a private session bus under a real X server: paths on its command
// line, and the one window that later starts and the bus hand their files to.
class RealDesktopTest : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void commandLinePathsAreListed_data();
    void commandLinePathsAreListed();
    void secondStartHandsOverAndEnds();
    void openOnTheBusLists();
    void hostileLinksAreLeftOut();
    void namesThatAreNotUtf8ArePacked();
    void oversizedTokenReachesNoProgram();
    void simultaneousStartsGiveOneWindow();
    void withoutBusEachStartIsAlone();
};

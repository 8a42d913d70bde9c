#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// The real program's windows on the X server, found and driven with xdotool as a person
// would: by title, by clicking the buttons where the window places them, by keys.
namespace RealWindow {

QString xdotool(const QStringList& arguments);

// The visible windows with the program's title: the main window, then its dialogs.
QStringList programWindows();

bool waitForWindowCount(int count, int timeoutMs = 20000);

// Clicks the middle of a button of the main window, placed as Form1 places it.
void clickButton(const QString& window, int number);

// Answers the dialog that has come up over the main window with a key.
bool answerDialog(const QString& key);

// The program's environment on the X server with home and every user folder inside home.
QProcessEnvironment environmentIn(const QString& home);

} // namespace RealWindow

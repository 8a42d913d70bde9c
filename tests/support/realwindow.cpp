/*
 * Drives the real program on an X server by running the xdotool command as a child process and
 * reading its trimmed output. Windows are found by their exact title. Buttons are clicked at
 * screen points computed from a freshly built Form1's layout plus the window's origin, and dialogs
 * are answered with one key. All waiting polls the window list every 100 ms with QTest::qWait, so
 * this process keeps handling its own events meanwhile.
 */
#include "realwindow.h"

#include "form1.h"

#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace RealWindow {

namespace {
// Searched as ^Title$, so only windows named exactly this are counted.
const QString Title = QStringLiteral("Parcelwick");

// Reads the X= and Y= lines of the --shell output; a missing line gives an empty capture, which
// toInt turns into 0.
QPoint windowOrigin(const QString& window)
{
    const QString shell = xdotool({"getwindowgeometry", "--shell", window});
    const auto x = QRegularExpression("X=(\\d+)").match(shell);
    const auto y = QRegularExpression("Y=(\\d+)").match(shell);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}
} // namespace

QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // Output is read even when the tool fails or runs past 15 s, so a missing xdotool gives an
    // empty string.
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QStringList programWindows()
{
    // One window id per line; SkipEmptyParts turns empty output into an empty list rather than one
    // empty id.
    return xdotool({"search", "--onlyvisible", "--name", "^" + Title + "$"})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool waitForWindowCount(int count, int timeoutMs)
{
    // Checks at most timeoutMs/100 times, for example 200 times for 20000 ms, and succeeds only on
    // the exact count.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (programWindows().size() == count)
            return true;
        QTest::qWait(100);
    }
    return false;
}

void clickButton(const QString& window, int number)
{
    // Built only to read where the button sits; the real window is taken to share this layout.
    Form1 layout;
    const QPushButton* button = layout.pushButton(number);
    // Form coordinates plus the window origin give the screen point: a button centre at (40,15) in
    // a window at (100,200) is clicked at (140,215).
    const QPoint target = windowOrigin(window) + button->mapTo(&layout, button->rect().center());
    // "--sync" waits for the pointer to move, which it never does when it is already there.
    xdotool({"mousemove", "0", "0"});
    xdotool({"mousemove", "--sync", QString::number(target.x()), QString::number(target.y()),
             "click", "1"});
}

QProcessEnvironment environmentIn(const QString& home)
{
    // Starts from the system environment so the display settings carry over; only the home and XDG
    // folders move into home, and Qt is held to its xcb platform.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return environment;
}

bool answerDialog(const QString& key)
{
    // Two windows mean the main window plus the box.
    if (!waitForWindowCount(2))
        return false;
    const QStringList before = programWindows();
    const QSet<QString> withBox(before.cbegin(), before.cend());
    QTest::qWait(300); // until the box has taken the keyboard focus
    xdotool({"key", key});
    // The box has gone once the windows differ: the next box may follow at once.
    for (int waited = 0; waited < 20000; waited += 100) {
        const QStringList now = programWindows();
        // Compared as sets, so the same ids in another order still count as unchanged.
        if (QSet<QString>(now.cbegin(), now.cend()) != withBox)
            return true;
        QTest::qWait(100);
    }
    // Gives up after 20 s if the box never goes.
    return false;
}

} // namespace RealWindow

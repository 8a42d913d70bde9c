#pragma once

#include <QStringList>

// What the program was asked on its command line: `parcelwick [FILE|FOLDER]...`,
// or one of the options that answer without opening a window.
struct CommandLine
{
    enum class Action
    {
        Start,   // open the window (or hand the paths to the one already open)
        Help,    // print the usage and end
        Version, // print the version and end
        Mistake  // an option the program does not know: say so and end
    };

    Action action = Action::Start;
    // The paths to list, as given, in the given order.
    QStringList paths;
    // For Mistake: the option that was not understood.
    QString unknownOption;

    // arguments: without the program's own name. "--" ends the options, so a file
    // whose name starts with "-" can still be given.
    static CommandLine parse(const QStringList& arguments);

    static QString usage();
    static QString version();
    QString mistakeText() const;

    // Exit codes of the answers that end the program before any window opens.
    static constexpr int Answered = 0;
    static constexpr int BadUsage = 2;
};

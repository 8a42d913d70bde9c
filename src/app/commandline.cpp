/*
 * Parses the program's arguments into one action and a list of paths, and supplies the texts
 * printed for help, for the version and for an unknown option.
 */
#include "commandline.h"

#include "product.h"

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // A lone "-" is not an option and is kept as a path, as is every argument after "--",
        // "--help" included.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.startsWith('-');
        if (!isOption) {
            line.paths << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // --help wins wherever it appears and drops any unknown option met before it: "--bogus
            // --help" gives Help with no unknown option.
            line.action = Action::Help;
            line.unknownOption.clear();
            return line;
        } else if (line.action != Action::Start) {
            // The first answer stands; only --help overrides it.
        } else if (argument == QLatin1String("--version")) {
            line.action = Action::Version;
        } else {
            // Only the first non-start option counts: "--bogus --version" stays a Mistake naming
            // "--bogus", and paths after it are still collected.
            line.action = Action::Mistake;
            line.unknownOption = argument;
        }
    }
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: parcelwick [FILE|FOLDER]...\n"
        "Send files by e-mail as one archive.\n"
        "\n"
        "The files and folders given are added to the file list once the window is open.\n"
        "When Parcelwick is already open, they are added to the open window instead.\n"
        "\n"
        "  -h, --help     show this help and end\n"
        "      --version  show the version and end\n"
        "      --         treat every later argument as a file, even one starting with -\n");
}

QString CommandLine::version()
{
    return QStringLiteral("parcelwick %1\n").arg(Product::Version);
}

QString CommandLine::mistakeText() const
{
    return QStringLiteral("parcelwick: unknown option '%1'\n"
                          "Try 'parcelwick --help' for more information.\n")
        .arg(unknownOption);
}

/*
 * Table-driven test of CommandLine::parse. parse_data lists argument lists with the action, the
 * paths kept and the unknown option expected for each. parse checks all three for every row, and
 * for a Mistake row it also requires mistakeText() to quote the option in single quotes.
 */
#include "commandline.h"
#include "tst_desktop.h"

#include <QTest>

using Action = CommandLine::Action;

void CommandLineTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("unknownOption");

    // No arguments means a plain start with no paths and no unknown option.
    QTest::newRow("nothing") << QStringList{} << Action::Start << QStringList{} << "";
    QTest::newRow("paths in order") << QStringList{"b.txt", "/abs/a", "x y \"z\"'"} << Action::Start
                                    << QStringList{"b.txt", "/abs/a", "x y \"z\"'"} << "";
    QTest::newRow("a lone dash is a name")
        << QStringList{"-"} << Action::Start << QStringList{"-"} << "";
    QTest::newRow("help") << QStringList{"a", "--help"} << Action::Help << QStringList{"a"} << "";
    QTest::newRow("short help") << QStringList{"-h"} << Action::Help << QStringList{} << "";
    // --help decides even after an unknown option, and that option is then not reported.
    QTest::newRow("help wins over a mistake")
        << QStringList{"--bogus", "--help"} << Action::Help << QStringList{} << "";
    QTest::newRow("version") << QStringList{"--version"} << Action::Version << QStringList{} << "";
    QTest::newRow("unknown option") << QStringList{"a", "--bogus", "b"} << Action::Mistake
                                    << QStringList{"a", "b"} << "--bogus";
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << Action::Mistake << QStringList{} << "-x";
    // Unlike help, a later unknown option does not displace an earlier --version.
    QTest::newRow("the first answer stands")
        << QStringList{"--version", "--bogus"} << Action::Version << QStringList{} << "";
    // Only the first "--" ends option parsing; a second "--" after it is kept as a path.
    QTest::newRow("options end at --") << QStringList{"--", "--help", "-x", "--"} << Action::Start
                                       << QStringList{"--help", "-x", "--"} << "";
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QStringList, paths);
    QFETCH(QString, unknownOption);

    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.action, action);
    QCOMPARE(line.paths, paths);
    QCOMPARE(line.unknownOption, unknownOption);
    if (action == Action::Mistake)
        QVERIFY(line.mistakeText().contains("'" + unknownOption + "'"));
}

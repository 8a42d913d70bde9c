#pragma once

#include <QApplication>
#include <QTest>

// Runs several QtTest classes in one test program; the exit code counts failed classes.
template <class... TestClasses> int runTests(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int failed = 0;
    auto runOne = [&](auto test) { failed += QTest::qExec(&test, argc, argv) != 0; };
    (runOne(TestClasses()), ...);
    return failed;
}

#pragma once

#include <QApplication>
#include <QTest>

// Runs several QtTest classes in one test program; the exit code counts failed classes.
// PARCELWICK_TEST_CLASSES (names separated by commas) runs only those classes.
template <class... TestClasses> int runTests(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList only =
        qEnvironmentVariable("PARCELWICK_TEST_CLASSES").split(u',', Qt::SkipEmptyParts);
    int failed = 0;
    auto runOne = [&](auto test) {
        if (only.isEmpty() || only.contains(QString::fromLatin1(test.metaObject()->className())))
            failed += QTest::qExec(&test, argc, argv) != 0;
    };
    (runOne(TestClasses()), ...);
    return failed;
}

#pragma once

#include "failure.h"

#include <exception>
#include <QString>
#include <utility>

class Dialogs;

// The text of the "Application Error" box for one failure.
QString ApplicationErrorText(const QString& description, const QString& location, int line);

// Shows the "Application Error" box and returns when the user has closed it.
void ShowApplicationError(Dialogs& dialogs, const QString& location, int line,
                          const QString& description);

// The error exit of one handler run. Each numbered statement runs through run() or
// test(); a failure shows the box with that statement's number and the handler goes
// on with the next statement.
class Procedure
{
public:
    Procedure(Dialogs& dialogs, QString location)
        : m_dialogs(dialogs), m_location(std::move(location))
    {
    }

    template <class Statement> void run(int line, Statement&& statement)
    {
        guard(line, [&] { statement(); });
    }

    // A conditional statement. True when the condition holds, and also when it
    // failed: after the box the "then" branch runs.
    template <class Condition> bool test(int line, Condition&& condition)
    {
        bool holds = true;
        guard(line, [&] { holds = condition(); });
        return holds;
    }

    // A statement that yields a value; fallback when it failed.
    template <class T, class Statement> T value(int line, Statement&& statement, T fallback = T())
    {
        guard(line, [&] { fallback = statement(); });
        return fallback;
    }

    const QString& location() const { return m_location; }
    // How many statements have failed so far, and the description of the last one.
    int failures() const { return m_failures; }
    const QString& lastFailure() const { return m_lastFailure; }

private:
    template <class Body> void guard(int line, Body&& body)
    {
        try {
            body();
        } catch (const Failure& failure) {
            report(line, failure.description());
        } catch (const std::exception& error) {
            report(line, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            report(line, QStringLiteral("Unexpected error"));
        }
    }

    void report(int line, const QString& description);

    Dialogs& m_dialogs;
    QString m_location;
    int m_failures = 0;
    QString m_lastFailure;
};

// For handlers without an error exit: a failure passes quietly and never leaves the slot.
template <class Body> void Quietly(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

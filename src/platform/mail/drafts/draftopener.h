#pragma once

#include <QString>

// Has the program the system sets for .eml files open a message file, the one thing of
// the drafts backend that each system does its own way.
class DraftOpener
{
public:
    virtual ~DraftOpener() = default;
    // Opens the file and waits until the program has taken it, within a time limit.
    // Throws Failure with the reason, in words for the user, when no program took it.
    virtual void open(const QString& path) = 0;
};

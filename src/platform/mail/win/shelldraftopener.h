#pragma once

#include "drafts/draftopener.h"

#include <chrono>
#include <functional>

// Opens message files with the program Windows associates with .eml files
// (ShellExecuteExW, verb "open"), and waits for the process it starts, if any: ending
// with success, the program took the message; ending with failure, it did not; still
// running after the showing limit, it is the program showing the message.
class ShellDraftOpener : public DraftOpener
{
public:
    struct Limits
    {
        std::chrono::milliseconds showing = std::chrono::seconds(10);
        std::chrono::milliseconds pass{50};
    };

    void open(const QString& path) override;

    void setLimits(const Limits& limits) { m_limits = limits; }
    // A run of messages begins: stop says when the user has stopped the run, which ends
    // the wait at once.
    void beginRun(std::function<bool()> stop) { m_stop = std::move(stop); }
    void endRun() { m_stop = nullptr; }

    // Whether some program is set up to open .eml files.
    static bool emlHandled();

private:
    Limits m_limits;
    std::function<bool()> m_stop;
};

#pragma once

#include "drafts/draftopener.h"

#include <functional>

class Desktop;
class HandOver;

// Opens message files with the desktop's opener (xdg-open), a hand-over like any other.
class DesktopDraftOpener : public DraftOpener
{
public:
    // busName gives the start of the session-bus name of the program that opens .eml
    // files, "" when it has none we know; asked only when a file is opened.
    DesktopDraftOpener(Desktop& desktop, HandOver& handOver, std::function<QString()> busName)
        : m_desktop(desktop), m_handOver(handOver), m_busName(std::move(busName))
    {
    }
    void open(const QString& path) override;

private:
    Desktop& m_desktop;
    HandOver& m_handOver;
    std::function<QString()> m_busName;
};

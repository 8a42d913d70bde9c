#pragma once

#include "desktop.h"

// A desktop that opens nothing: the Windows mail tests open files through the shell or
// their stand-ins, never through it.
class NoDesktop : public Desktop
{
public:
    bool open(const QString&) override { return false; }
    QStringList openCommand(const QString&) override { return {}; }
    QPoint cursorPos() override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
};

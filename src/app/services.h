#pragma once

#include <chrono>

class CommonDialog;
class Desktop;
class Dialogs;
class FolderBrowser;
class MailComponent;
class PendingSaves;
class ProgramLifetime;
class Settings;

// What the handlers reach outside the window: people (dialogs), the settings store,
// the desktop, the mail program and the program's own lifetime. Production fills it with the Qt
// implementations; tests with scripted ones.
struct Services
{
    Dialogs* dialogs = nullptr;
    Settings* settings = nullptr;
    // Values saved at every change, gathered into one write per moment.
    PendingSaves* pendingSaves = nullptr;
    CommonDialog* commonDialog1 = nullptr;
    FolderBrowser* folderBrowser = nullptr;
    Desktop* desktop = nullptr;
    ProgramLifetime* lifetime = nullptr;
    // The mail program that messages are composed in.
    MailComponent* mail = nullptr;
    // The pause of each pass while waiting for the archiver.
    std::chrono::milliseconds archiverPassInterval{100};
};

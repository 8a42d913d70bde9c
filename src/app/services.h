#pragma once

class CommonDialog;
class Desktop;
class Dialogs;
class FolderBrowser;
class ProgramLifetime;
class Settings;

// What the handlers reach outside the window: people (dialogs), the settings store,
// the desktop and the program's own lifetime. Production fills it with the Qt
// implementations; tests with scripted ones.
struct Services
{
    Dialogs* dialogs = nullptr;
    Settings* settings = nullptr;
    CommonDialog* commonDialog1 = nullptr;
    FolderBrowser* folderBrowser = nullptr;
    Desktop* desktop = nullptr;
    ProgramLifetime* lifetime = nullptr;
};

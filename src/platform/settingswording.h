#pragma once

#include <QString>
#include <QStringList>

// Where the system the program runs on keeps its settings and secrets, in the words its
// users know: sections of a settings file and the desktop's keyring on Linux, registry
// keys with named values and the Credential Manager on Windows. Every text that tells
// the user where a setting or a password lives takes its words from here.
//
// location is where the store keeps its values, as SettingsStore::location() gives it:
// the settings file, or the application's registry key as Qt names it
// ("\HKEY_CURRENT_USER\Software\…\Quorvane").
struct SettingsWording
{
    // Where the values of a section are: "in section [Mail] of the settings file F",
    // "in the registry key HKCU\Software\…\Quorvane\Mail".
    QString (*place)(const QString& section, const QString& location);
    // What holds them: "the settings file F", "the registry key HKCU\…\Quorvane\Mail".
    QString (*store)(const QString& section, const QString& location);
    // Values by name: "ImapServer in section [Mail] of the settings file F",
    // "the value ImapServer in the registry key HKCU\…\Quorvane\Mail".
    QString (*values)(const QStringList& keys, const QString& section, const QString& location);
    // What keeps passwords and sign-ins: "the keyring", "the Credential Manager".
    QString secretStore;

    // Each system's words, so that a test on either can check both.
    static const SettingsWording& linuxWords();
    static const SettingsWording& windowsWords();
    // The words of the system the program runs on, or those a test put in their place.
    static const SettingsWording& native();

    // While one lives, texts use the given words instead of this system's.
    class InTest
    {
    public:
        explicit InTest(const SettingsWording& words);
        ~InTest();
        InTest(const InTest&) = delete;
        InTest& operator=(const InTest&) = delete;

    private:
        const SettingsWording* m_before;
    };

private:
    // One of the two above, chosen with the settings store's own per-OS file.
    static const SettingsWording& systemWords();
};

/*
 * Builds the Linux and Windows wordings as two fixed tables of text functions and hands out the
 * one for this system, unless a test has put another in its place with InTest. Each function takes
 * the section and the store's location and returns a phrase for messages; an empty location gives
 * a phrase without it.
 */
#include "settingswording.h"

namespace {
// Null outside tests; each InTest keeps the pointer it replaced, so nested ones undo in reverse
// order.
const SettingsWording* g_wordsInTest = nullptr;

// Linux: an INI file whose groups are the sections.
QString linuxPlace(const QString& section, const QString& location)
{
    const QString file = QStringLiteral("in section [%1] of the settings file").arg(section);
    return location.isEmpty() ? file : file + QLatin1Char(' ') + location;
}

// The section is left out, since on Linux one file holds every section.
QString linuxStore(const QString& /*section*/, const QString& location)
{
    return location.isEmpty() ? QStringLiteral("the settings file")
                              : QStringLiteral("the settings file %1").arg(location);
}

QString linuxValues(const QStringList& keys, const QString& section, const QString& location)
{
    return keys.join(QStringLiteral(", ")) + QLatin1Char(' ') + linuxPlace(section, location);
}

// Windows: one registry key per section, one string value per setting. Qt names the
// application's key "\HKEY_CURRENT_USER\Software\…"; people and regedit's address bar
// write "HKCU\Software\…".
QString registryKey(const QString& section, const QString& location)
{
    // Example: "\HKEY_CURRENT_USER\Software\App" loses its leading backslash and its prefix
    // becomes HKCU, giving "the registry key HKCU\Software\App\Mail" for section Mail.
    QString key = location;
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    const QString currentUser = QStringLiteral("HKEY_CURRENT_USER");
    if (key.startsWith(currentUser, Qt::CaseInsensitive))
        key.replace(0, currentUser.size(), QStringLiteral("HKCU"));
    if (key.isEmpty())
        return QStringLiteral("the registry key %1 of the program's settings").arg(section);
    return QStringLiteral("the registry key %1\\%2").arg(key, section);
}

QString windowsPlace(const QString& section, const QString& location)
{
    return QStringLiteral("in ") + registryKey(section, location);
}

QString windowsValues(const QStringList& keys, const QString& section, const QString& location)
{
    // One key gives "the value X"; two give "the values X, Y".
    const QString named =
        keys.size() == 1 ? QStringLiteral("the value ") : QStringLiteral("the values ");
    return named + keys.join(QStringLiteral(", ")) + QLatin1Char(' ') +
           windowsPlace(section, location);
}
} // namespace

const SettingsWording& SettingsWording::linuxWords()
{
    // Built on the first call and kept for the program's life, so callers may hold on to the
    // reference.
    static const SettingsWording words{&linuxPlace, &linuxStore, &linuxValues,
                                       QStringLiteral("the keyring")};
    return words;
}

const SettingsWording& SettingsWording::windowsWords()
{
    static const SettingsWording words{&windowsPlace, &registryKey, &windowsValues,
                                       QStringLiteral("the Credential Manager")};
    return words;
}

const SettingsWording& SettingsWording::native()
{
    return g_wordsInTest ? *g_wordsInTest : systemWords();
}

SettingsWording::InTest::InTest(const SettingsWording& words) : m_before(g_wordsInTest)
{
    g_wordsInTest = &words;
}

SettingsWording::InTest::~InTest()
{
    g_wordsInTest = m_before;
}

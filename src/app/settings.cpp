/*
 * Reads and writes the program's keys in its own section of a SettingsStore, filling in a default
 * per key, and turns a failed write into a one-time plain message and a false result instead of an
 * exception. readSection and writeSection reach other sections of the same store without that
 * handling, so writeSection lets Failure through. resetNotice reports a store that was found
 * damaged at opening.
 */
#include "settings.h"

#include "dialogs.h"
#include "failure.h"
#include "settingsstore.h"
#include "settingswording.h"

#include <QDir>

QString Settings::defaultOf(const QString& key)
{
    // Only Subject, Body and Extension have defaults; any other key defaults to an empty string.
    if (key == Subject)
        return QStringLiteral("My Subject");
    if (key == Body)
        return QStringLiteral("My Message Body");
    if (key == Extension)
        return QStringLiteral("*");
    return QString();
}

QString Settings::read(const QString& key) const
{
    return read(key, defaultOf(key));
}

QString Settings::read(const QString& key, const QString& defaultValue) const
{
    return m_store.read(Section, key, defaultValue);
}

bool Settings::write(const QString& key, const QString& value)
{
    return written([&] { m_store.write(Section, key, value); });
}

bool Settings::write(const SettingsStore::Values& values)
{
    return written([&] { m_store.write(Section, values); });
}

bool Settings::written(const std::function<void()>& write)
{
    try {
        // Only Failure is caught here; any other exception from the store leaves write().
        write();
        return true;
    } catch (const Failure&) {
    }
    const QString text =
        QStringLiteral("Parcelwick cannot save its settings in %1 (%2). What you type stays in "
                       "the window while it is open, but the next start will not have it.")
            .arg(SettingsWording::native().store(Section,
                                                 QDir::toNativeSeparators(m_store.location())),
                 m_store.writeProblem());
    // firstNotice shows the message only once for this Settings object, so repeated failed saves
    // while typing do not raise a box each time; without dialogs nothing is shown, and the false
    // result alone tells the caller.
    if (m_dialogs && firstNotice(QStringLiteral("settings not saved")))
        m_dialogs->plainMessage(text);
    return false;
}

QString Settings::location() const
{
    return m_store.location();
}

QString Settings::nativeLocation()
{
    return SettingsStore::nativeLocation(Application);
}

bool Settings::firstNotice(const QString& text)
{
    if (m_notices.contains(text))
        return false;
    m_notices.insert(text);
    return true;
}

QString Settings::resetNotice() const
{
    // An empty copy path means the store was read in full, so no notice is given.
    const QString copy = m_store.damagedCopy();
    if (copy.isEmpty())
        return {};
    return QStringLiteral("The settings file %1 could not be read in full, so the settings "
                          "that could not be read have been reset.\r\rThe damaged file has "
                          "been kept as %2")
        .arg(QDir::toNativeSeparators(m_store.location()), QDir::toNativeSeparators(copy));
}

QString Settings::readSection(const QString& section, const QString& key,
                              const QString& defaultValue) const
{
    return m_store.read(section, key, defaultValue);
}

void Settings::writeSection(const QString& section, const QString& key, const QString& value)
{
    m_store.write(section, key, value);
}

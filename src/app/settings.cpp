#include "settings.h"

#include "settingsstore.h"

#include <QDir>

QString Settings::defaultOf(const QString& key)
{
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

void Settings::write(const QString& key, const QString& value)
{
    m_store.write(Section, key, value);
}

void Settings::write(const SettingsStore::Values& values)
{
    m_store.write(Section, values);
}

QString Settings::resetNotice() const
{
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

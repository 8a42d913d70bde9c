#include "settings.h"

#include "settingsstore.h"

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

QString Settings::readSection(const QString& section, const QString& key,
                              const QString& defaultValue) const
{
    return m_store.read(section, key, defaultValue);
}

#include "settingsstore.h"

#include "failure.h"

#include <QSettings>

std::unique_ptr<QSettings> openNativeSettings(const QString& application); // per OS

SettingsStore::SettingsStore(const QString& application)
    : m_settings(openNativeSettings(application))
{
}

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings))
{
}

SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::atFile(const QString& iniFile)
{
    return std::unique_ptr<SettingsStore>(
        new SettingsStore(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)));
}

namespace {
QString keyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}
} // namespace

QString SettingsStore::read(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const QVariant value = m_settings->value(keyPath(section, key));
    if (!value.isValid())
        return defaultValue;
    // A value written as text by another program may come back as a list at its commas.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void SettingsStore::write(const QString& section, const QString& key, const QString& value)
{
    m_settings->setValue(keyPath(section, key), value);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw Failure(QStringLiteral("Could not save the setting \"%1\" to %2.")
                          .arg(key, m_settings->fileName()),
                      Failure::PermissionDenied);
}

QString SettingsStore::location() const
{
    return m_settings->fileName();
}

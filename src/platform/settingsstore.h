#pragma once

#include <memory>
#include <QString>

class QSettings;

// The per-user settings store: named text values in sections of one application.
// Values round-trip exactly; every write is on disk when write() returns.
class SettingsStore
{
public:
    // The platform's native per-user store of the application.
    explicit SettingsStore(const QString& application);
    // An INI file at the given path, with the same layout as the native store here.
    static std::unique_ptr<SettingsStore> atFile(const QString& iniFile);
    ~SettingsStore();

    // The stored text, or defaultValue when the key has never been written.
    QString read(const QString& section, const QString& key, const QString& defaultValue) const;
    // Throws Failure when the value cannot be stored.
    void write(const QString& section, const QString& key, const QString& value);

    // Where the values live (a file here, a registry key on Windows).
    QString location() const;

private:
    explicit SettingsStore(std::unique_ptr<QSettings> settings);
    std::unique_ptr<QSettings> m_settings;
};

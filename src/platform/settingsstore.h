#pragma once

#include <functional>
#include <memory>
#include <QList>
#include <QString>
#include <utility>

class QSettings;

// The per-user settings store: named text values in sections of one application.
// Values round-trip exactly; every write is on disk when write() returns.
//
// A store file that cannot be read in full (binary junk, another encoding, cut
// short) is moved aside to a dated copy beside it when the store opens, and the store
// starts anew with the values that could be read; damagedCopy() then says where the
// old file went.
class SettingsStore
{
public:
    // Key and value pairs of one section, written together.
    using Values = QList<std::pair<QString, QString>>;

    // The platform's native per-user store of the application.
    explicit SettingsStore(const QString& application);
    // An INI file at the given path, with the same layout as the native store here.
    static std::unique_ptr<SettingsStore> atFile(const QString& iniFile);
    // Where the native store of the application keeps its values, as location() gives it.
    static QString nativeLocation(const QString& application);
    ~SettingsStore();

    // The stored text, or defaultValue when the key has never been written.
    QString read(const QString& section, const QString& key, const QString& defaultValue) const;
    // Throws Failure when the value cannot be stored.
    void write(const QString& section, const QString& key, const QString& value);
    // Stores every value with one write of the store. Throws Failure when they cannot
    // be stored.
    void write(const QString& section, const Values& values);

    // Where the values live (a file here, a registry key on Windows).
    QString location() const;
    // In the system's words, why the store cannot be written now ("Permission denied").
    QString writeProblem() const;
    // Where the unreadable store file was moved at opening; empty when it was fine.
    QString damagedCopy() const { return m_damagedCopy; }

private:
    using Opener = std::function<std::unique_ptr<QSettings>()>;
    explicit SettingsStore(Opener open);
    void setAsideIfDamaged();

    Opener m_open;
    std::unique_ptr<QSettings> m_settings;
    QString m_damagedCopy;
};

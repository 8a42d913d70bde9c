#pragma once

#include "settingsstore.h"

#include <QString>
#include <QStringList>

// The program's values in the per-user store: application "Quorvane", section
// "Parcelwick", with the default of every key.
class Settings
{
public:
    static inline const QString Application = QStringLiteral("Quorvane");
    static inline const QString Section = QStringLiteral("Parcelwick");

    static inline const QString Emails = QStringLiteral("Emails");
    static inline const QString Subject = QStringLiteral("Subject");
    static inline const QString Body = QStringLiteral("Body");
    static inline const QString Snapshot = QStringLiteral("Snapshot");
    static inline const QString Extension = QStringLiteral("Extension");
    static inline const QString LastFolder = QStringLiteral("LastFolder");

    // Ends every entry of the saved recipient list, the last one included.
    static inline const QString RecipientSeparator = QStringLiteral("|MySeparator|");

    explicit Settings(SettingsStore& store) : m_store(store) {}

    // The stored text, or the key's default.
    QString read(const QString& key) const;
    QString read(const QString& key, const QString& defaultValue) const;
    // Throws Failure when the value cannot be stored.
    void write(const QString& key, const QString& value);
    // Stores several values with one write; throws Failure when they cannot be stored.
    void write(const SettingsStore::Values& values);

    // Values of another section of the same store (the mail program's choice).
    QString readSection(const QString& section, const QString& key,
                        const QString& defaultValue) const;
    // Throws Failure when the value cannot be stored.
    void writeSection(const QString& section, const QString& key, const QString& value);

    static QString defaultOf(const QString& key);

    // What to tell the user when the store could not be read at opening and was
    // started anew; empty when it was read.
    QString resetNotice() const;

private:
    SettingsStore& m_store;
};

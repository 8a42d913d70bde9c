#pragma once

#include "settingsstore.h"

#include <QSet>
#include <QString>
#include <QStringList>

class Dialogs;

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

    // The first write that fails is told through dialogs, when given.
    explicit Settings(SettingsStore& store, Dialogs* dialogs = nullptr)
        : m_store(store), m_dialogs(dialogs)
    {
    }

    // The stored text, or the key's default.
    QString read(const QString& key) const;
    QString read(const QString& key, const QString& defaultValue) const;
    // Stores the value; false when it cannot be stored. The first time a write fails in
    // the program's life, one plain message says so and where; what the boxes hold stays.
    bool write(const QString& key, const QString& value);
    // Stores several values with one write; false when they cannot be stored.
    bool write(const SettingsStore::Values& values);

    // Values of another section of the same store (the mail program's choice).
    QString readSection(const QString& section, const QString& key,
                        const QString& defaultValue) const;
    // Throws Failure when the value cannot be stored.
    void writeSection(const QString& section, const QString& key, const QString& value);

    static QString defaultOf(const QString& key);

    // Where the values live.
    QString location() const;
    // Where the program's own store keeps them, for texts that have no store at hand.
    static QString nativeLocation();
    // True the first time the program asks with this text: a notice about a setting is
    // given once in the program's life.
    bool firstNotice(const QString& text);

    // What to tell the user when the store could not be read at opening and was
    // started anew; empty when it was read.
    QString resetNotice() const;

private:
    bool written(const std::function<void()>& write);

    SettingsStore& m_store;
    Dialogs* m_dialogs;
    QSet<QString> m_notices;
};

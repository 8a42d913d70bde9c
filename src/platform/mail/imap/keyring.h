#pragma once

#include <optional>
#include <QString>

// Passwords in the desktop's Secret Service keyring (GNOME Keyring, KWallet), or as
// generic credentials of Windows' Credential Manager, through QtKeychain, under the
// service "Parcelwick". Never a file or a registry value of its own: where no keyring
// answers, nothing is kept.
class Keyring
{
public:
    struct Found
    {
        std::optional<QString> password;
        bool available = false; // false when no keyring answered
    };
    Found read(const QString& key);
    // True when the keyring took it; else whyNot says why (a locked keyring whose
    // prompt was cancelled).
    bool write(const QString& key, const QString& password, QString* whyNot = nullptr);
    void remove(const QString& key);
};

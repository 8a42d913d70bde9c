/*
 * Reads what the program leaves in Windows. It lists Credential Manager entries whose target
 * contains a given text, checks whether bytes hold a secret in UTF-8 or UTF-16, and lists a
 * registry key's values as name=value lines.
 */
#include "credentials.h"

#include <QSettings>
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

QList<StoredCredential> storedCredentials(const QString& part)
{
    QList<StoredCredential> found;
    DWORD count = 0;
    PCREDENTIALW* credentials = nullptr;
    // A null filter enumerates all of the user's credentials; when the call fails, including when
    // there are none, the list comes back empty.
    if (!::CredEnumerateW(nullptr, 0, &count, &credentials))
        return found;
    for (DWORD i = 0; i < count; ++i) {
        const CREDENTIALW& credential = *credentials[i];
        StoredCredential entry;
        entry.type = int(credential.Type);
        entry.target = QString::fromWCharArray(credential.TargetName);
        if (credential.UserName)
            entry.userName = QString::fromWCharArray(credential.UserName);
        entry.persist = int(credential.Persist);
        entry.blob = QByteArray(reinterpret_cast<const char*>(credential.CredentialBlob),
                                qsizetype(credential.CredentialBlobSize));
        // The target is matched case-insensitively, after the entry has been copied out.
        if (entry.target.contains(part, Qt::CaseInsensitive))
            found << entry;
    }
    ::CredFree(credentials);
    return found;
}

bool holdsSecret(const QByteArray& bytes, const QString& secret)
{
    // The UTF-16 form uses the string's code units in memory order, so "ab" becomes 'a',0,'b',0 on
    // a little-endian machine.
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()),
                           secret.size() * qsizetype(sizeof(char16_t)));
    return bytes.contains(secret.toUtf8()) || bytes.contains(utf16);
}

QStringList registryValues(const QString& key)
{
    // NativeFormat makes QSettings read the registry key named by the path.
    QSettings settings(key, QSettings::NativeFormat);
    QStringList values;
    for (const QString& name : settings.allKeys())
        values << name + QLatin1Char('=') + settings.value(name).toString();
    return values;
}

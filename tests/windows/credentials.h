#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// An entry of the user's Credential Manager, as CredEnumerateW gives it.
struct StoredCredential
{
    int type = 0; // CRED_TYPE_GENERIC is 1
    QString target;
    QString userName;
    int persist = 0; // CRED_PERSIST_LOCAL_MACHINE is 2
    QByteArray blob;
};

// The Credential Manager's entries whose target name contains part.
QList<StoredCredential> storedCredentials(const QString& part);

// True when bytes hold secret in UTF-8 or in UTF-16LE.
bool holdsSecret(const QByteArray& bytes, const QString& secret);

// Every value under a registry key and its subkeys, as text.
QStringList registryValues(const QString& key);

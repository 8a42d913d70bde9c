#pragma once

#include <QByteArrayList>
#include <QStringList>
#include <QTimer>

// What every process on the machine shows of itself in /proc (its "cmdline" or its
// "environ"), read every 20 ms while the watch lives.
class ProcessWatch
{
public:
    explicit ProcessWatch(const QString& what);
    void stop() { m_timer.stop(); }
    QByteArrayList seen;

private:
    void look();
    QString m_what;
    QTimer m_timer;
};

struct FilesSearched
{
    int count = 0;       // files read
    QStringList holding; // of them, those holding the secret
};

// Every readable file under roots, but those in skip, searched for secret.
FilesSearched searchFiles(const QStringList& roots, const QByteArray& secret,
                          const QStringList& skip = {});

// Starts GNOME Keyring's secret service on the session bus with its login keyring
// unlocked; false when it did not start.
inline const QByteArray KeyringPhrase = "keyring-unlock-phrase";
bool startKeyring();
// Locks the login keyring, as the desktop does after a while, and unlocks it again.
bool lockKeyring();
bool unlockKeyring();

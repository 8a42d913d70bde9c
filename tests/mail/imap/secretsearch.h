#pragma once

#include <QByteArrayList>
#include <QStringList>
#include <QTimer>

struct ComposeWindow;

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

// The keyring's daemon held still (SIGSTOP) for the life of the object: it takes every
// request and answers none, as while its prompt to unlock waits for someone who is not
// there. It answers what it was asked once it goes on.
class SilentKeyring
{
public:
    SilentKeyring();
    ~SilentKeyring();
    bool isSilent() const { return m_pid > 0; }
    void goOn();

private:
    qint64 m_pid = 0;
};

// Closes the window through its own handlers, Yes answering the question, while its run
// waits for the silent keyring: half a second after the run has begun, whose first step
// opens the mail account, which asks the keyring before anything else. The keyring goes
// on three seconds after the close.
class CloseWhileKeyringWaits
{
public:
    CloseWhileKeyringWaits(ComposeWindow& window, SilentKeyring& keyring);
    bool closed() const { return m_closed; }
    bool keyringWentOn() const { return m_wentOn; }
    // Whether the run was still waiting when the keyring went on.
    bool waitedOnAfterClose() const { return m_waitedOn; }

private:
    QTimer m_watch;
    bool m_closed = false;
    bool m_wentOn = false;
    bool m_waitedOn = false;
};

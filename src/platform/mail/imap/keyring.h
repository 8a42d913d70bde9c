#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <QString>

namespace QKeychain {
class Job;
}

// Passwords in the desktop's Secret Service keyring (GNOME Keyring, KWallet), or as
// generic credentials of Windows' Credential Manager, through QtKeychain, under the
// service "Parcelwick". Never a file or a registry value of its own: where no keyring
// answers, nothing is kept. A request waits for the keyring's answer for a limited time
// only (a locked keyring answers once the person has unlocked it in its own prompt), and
// not at all once the run is stopping.
class Keyring
{
public:
    enum class Wait
    {
        Answered,
        TimedOut, // no answer within the limit
        Stopped   // the run is stopping, or the program ending
    };
    struct Found
    {
        std::optional<QString> password;
        bool available = false; // false when no keyring answered
        Wait wait = Wait::Answered;
    };
    static constexpr std::chrono::milliseconds DefaultLimit = std::chrono::minutes(2);

    // What the system calls it, for messages: "the keyring", "the Credential Manager".
    static QString name();

    // How long one request may wait (shorter in tests).
    void setLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    // Looked at while a request waits: once it is true, nothing more is asked.
    void setStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }
    // "The keyring did not answer within 2 minutes", for a request that timed out.
    QString silence() const;

    Found read(const QString& key);
    // True when the keyring took it; else whyNot says why (a locked keyring whose
    // prompt was cancelled, or no answer in time).
    bool write(const QString& key, const QString& password, QString* whyNot = nullptr);
    void remove(const QString& key);

private:
    struct Answer;
    Wait finish(QKeychain::Job* job, Answer& answer) const;
    bool stopping() const { return m_stop && m_stop(); }

    std::chrono::milliseconds m_limit = DefaultLimit;
    std::function<bool()> m_stop;
};

#pragma once

#include <optional>
#include <QString>
#include <sys/types.h>

// The session-bus name a running mail program owns, asked of the session bus of the
// environment as it is now. The name is a whole name ("org.gnome.Evolution": a daemon
// owning "org.gnome.Evolution-alarm-notify" is not Evolution), or, ending in ".", every
// name below it (Thunderbird puts its profile after "org.mozilla.thunderbird."). Without
// a bus, or with no name, nothing answers.
class ProgramBusName
{
public:
    explicit ProgramBusName(const QString& name = {});

    // Whether a session bus is there to ask; none is launched for the asking.
    static bool busAvailable();

    bool isEmpty() const { return m_name.isEmpty(); }
    bool matches(const QString& owned) const;
    // Whether a program owns the name now.
    bool answers() const;
    // The session of the process that owns the name, when the bus says which it is.
    std::optional<pid_t> ownerSession() const;

private:
    std::optional<QString> owned() const;

    QString m_name;
};

#pragma once

#include <QString>
#include <QStringList>

// Whether Thunderbird can open a compose window: it opens its account wizard instead
// while its default profile has no mail identity, so such a Thunderbird cannot be used.
namespace ThunderbirdProfile {

struct Readiness
{
    enum State
    {
        NoProfile,  // Thunderbird has never been set up for this user
        NoIdentity, // the default profile has no account with an identity
        Ready
    };
    State state = NoProfile;
    QString profile; // the default profile's folder, when there is one
};

// The folders where Thunderbird keeps its profiles.ini, in the order it looks:
// ~/.thunderbird (Debian's and Mozilla's), the XDG configuration folder, the older
// ~/.icedove and ~/.mozilla-thunderbird, and the Snap and Flatpak homes.
QStringList profileRoots(const QString& home);

// The default profile folders named by the first root that has a profiles.ini: those
// of installs.ini or the [Install…] sections when present, else the profile marked
// Default=1, else the first profile.
QStringList defaultProfiles(const QString& home);

// True when prefs.js names an account whose identities include one with an address.
bool hasMailIdentity(const QString& profileFolder);

Readiness check(const QString& home);

} // namespace ThunderbirdProfile

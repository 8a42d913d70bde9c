/*
 * Reads Thunderbird's profile files to decide whether it can compose. defaultProfiles tries the
 * profile roots in order and collects default folders from the first with a non-empty
 * profiles.ini. hasMailIdentity parses a profile's prefs.js strings and follows accounts to
 * identities to an address. check returns the first default profile with an identity, else the
 * first default.
 */
#include "thunderbirdprofile.h"

#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

namespace ThunderbirdProfile {
namespace {
using IniSection = IniFile::Group;

QString profileFolder(const QString& root, const QString& path, bool relative)
{
    // A relative path is joined to the root. cleanPath then folds "." and ".." segments and
    // doubled slashes, so a folder reached two ways compares equal in removeDuplicates.
    return QDir::cleanPath(relative ? root + QLatin1Char('/') + path : path);
}

// The quoted string values of prefs.js: user_pref("name", "value");
QHash<QString, QString> stringPrefs(const QString& profile)
{
    QHash<QString, QString> prefs;
    QFile file(profile + QStringLiteral("/prefs.js"));
    if (!file.open(QIODevice::ReadOnly))
        return prefs;
    // Only double-quoted string values are captured, with escapes kept as written; number and
    // boolean prefs never match. A later user_pref for the same name replaces the earlier one.
    static const QRegularExpression pref(
        QStringLiteral(R"re(user_pref\("([^"]+)",\s*"((?:[^"\\]|\\.)*)"\);)re"));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto match = pref.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        prefs.insert(m.captured(1), m.captured(2));
    }
    return prefs;
}

QStringList listPref(const QHash<QString, QString>& prefs, const QString& name)
{
    QStringList items;
    // An absent pref gives an empty string and so an empty list; " a, b" gives "a" and "b", and
    // empty pieces are skipped.
    for (const QString& item : prefs.value(name).split(QLatin1Char(','), Qt::SkipEmptyParts))
        items << item.trimmed();
    return items;
}
} // namespace

QStringList profileRoots(const QString& home)
{
    const QString config = IniFile::configHome(home);
    return {home + QStringLiteral("/.thunderbird"),
            config + QStringLiteral("/thunderbird"),
            home + QStringLiteral("/.icedove"),
            home + QStringLiteral("/.mozilla-thunderbird"),
            home + QStringLiteral("/snap/thunderbird/common/.thunderbird"),
            home + QStringLiteral("/.var/app/org.mozilla.Thunderbird/.thunderbird")};
}

QStringList defaultProfiles(const QString& home)
{
    for (const QString& root : profileRoots(home)) {
        const auto profiles = IniFile::read(root + QStringLiteral("/profiles.ini"));
        // A root whose profiles.ini reads as empty is passed over. The first root that has one
        // decides, even when it yields no folder.
        if (profiles.isEmpty())
            continue;
        // Each installation names its default profile; the hash that says which
        // installation is which is Mozilla's own, so every one of them counts.
        QStringList chosen;
        auto addInstallDefault = [&](const IniSection& values) {
            if (values.contains(QStringLiteral("Default")))
                chosen << profileFolder(
                    root, values.value(QStringLiteral("Default")),
                    !QDir::isAbsolutePath(values.value(QStringLiteral("Default"))));
        };
        for (const auto& [name, values] : IniFile::read(root + QStringLiteral("/installs.ini")))
            addInstallDefault(values);
        for (const auto& [name, values] : profiles) {
            if (name.startsWith(QLatin1String("Install")))
                addInstallDefault(values);
        }
        QString marked, first;
        for (const auto& [name, values] : profiles) {
            if (!name.startsWith(QLatin1String("Profile")) ||
                !values.contains(QStringLiteral("Path")))
                continue;
            // IsRelative counts as true unless it is exactly "0", so a section without it is taken
            // as relative.
            const QString folder =
                profileFolder(root, values.value(QStringLiteral("Path")),
                              values.value(QStringLiteral("IsRelative")) != QLatin1String("0"));
            if (first.isEmpty())
                first = folder;
            if (values.value(QStringLiteral("Default")) == QLatin1String("1"))
                marked = folder;
        }
        // Profile sections are used only when no install named a default: the last one with
        // Default=1 first, then the first Profile section with a Path.
        if (chosen.isEmpty() && !marked.isEmpty())
            chosen << marked;
        if (chosen.isEmpty() && !first.isEmpty())
            chosen << first;
        chosen.removeDuplicates();
        return chosen;
    }
    return {};
}

bool hasMailIdentity(const QString& profileFolder)
{
    const QHash<QString, QString> prefs = stringPrefs(profileFolder);
    QStringList accounts = listPref(prefs, QStringLiteral("mail.accountmanager.accounts"));
    // Without an account list, every key of the form mail.account.X.identities names account X;
    // for example, mail.account.account2.identities gives account2.
    if (accounts.isEmpty()) {
        static const QRegularExpression accountKey(
            QStringLiteral(R"(^mail\.account\.([^.]+)\.identities$)"));
        for (auto key = prefs.keyBegin(); key != prefs.keyEnd(); ++key) {
            if (const auto match = accountKey.match(*key); match.hasMatch())
                accounts << match.captured(1);
        }
    }
    for (const QString& account : accounts) {
        for (const QString& identity :
             listPref(prefs, QStringLiteral("mail.account.%1.identities").arg(account))) {
            // An identity counts only when its useremail is non-blank after trimming; the first
            // such identity in any account is enough.
            if (!prefs.value(QStringLiteral("mail.identity.%1.useremail").arg(identity))
                     .trimmed()
                     .isEmpty())
                return true;
        }
    }
    return false;
}

Readiness check(const QString& home)
{
    const QStringList profiles = defaultProfiles(home);
    if (profiles.isEmpty())
        return {Readiness::NoProfile, QString()};
    for (const QString& profile : profiles) {
        if (hasMailIdentity(profile))
            return {Readiness::Ready, profile};
    }
    // Profiles exist but none has an identity, so the first default is reported for the caller to
    // name.
    return {Readiness::NoIdentity, profiles.first()};
}

} // namespace ThunderbirdProfile

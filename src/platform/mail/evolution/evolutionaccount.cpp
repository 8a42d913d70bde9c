/*
 * Reads Evolution's source key files to decide whether some enabled mail account points at an
 * enabled identity with a non-empty address. hasMailIdentity scans every .source file in the
 * sources folder, follows each account's IdentityUid to its identity file, and stops at the first
 * match.
 */
#include "evolutionaccount.h"

#include "inifile.h"

#include <QDir>

namespace EvolutionAccount {
namespace {
const QString Extension = QStringLiteral(".source");

// The first group of exactly that name; a missing group, or a file with none, gives an empty
// group.
IniFile::Group group(const QString& path, const QString& name)
{
    for (const auto& [groupName, values] : IniFile::read(path)) {
        if (groupName == name)
            return values;
    }
    return {};
}

bool enabled(const QString& path)
{
    // Only an explicit "false" disables, so a file without an Enabled key counts as enabled.
    return group(path, QStringLiteral("Data Source")).value(QStringLiteral("Enabled")) !=
           QLatin1String("false");
}
} // namespace

QString sourcesFolder(const QString& home)
{
    return IniFile::configHome(home) + QStringLiteral("/evolution/sources");
}

bool hasMailIdentity(const QString& home)
{
    const QString folder = sourcesFolder(home);
    for (const QString& name :
         QDir(folder).entryList({QLatin1Char('*') + Extension}, QDir::Files)) {
        const QString path = folder + QLatin1Char('/') + name;
        const auto groups = IniFile::read(path);
        const auto account = std::find_if(groups.begin(), groups.end(), [](const auto& entry) {
            return entry.first == QLatin1String("Mail Account");
        });
        if (account == groups.end() || !enabled(path))
            continue;
        const QString identityUid = account->second.value(QStringLiteral("IdentityUid")).trimmed();
        // A "/" in the uid is refused so the identity path stays a file of the sources folder.
        if (identityUid.isEmpty() || identityUid.contains(QLatin1Char('/')))
            continue;
        const QString identity = folder + QLatin1Char('/') + identityUid + Extension;
        if (enabled(identity) && !group(identity, QStringLiteral("Mail Identity"))
                                      .value(QStringLiteral("Address"))
                                      .trimmed()
                                      .isEmpty())
            return true;
    }
    return false;
}

} // namespace EvolutionAccount

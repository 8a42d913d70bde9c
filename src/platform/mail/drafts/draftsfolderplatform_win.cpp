#include "draftsfolderplatform.h"

#include <QDir>

// Windows has no "~name" for another user's profile folder: their profiles are not
// found by name, and not this user's to write in.
namespace DraftsFolderPlatform {

std::optional<QString> homeOfUser(const QString& name, QString* whyNot)
{
    *whyNot =
        QStringLiteral("on Windows \"~%1\" names no folder; write the folder itself").arg(name);
    return std::nullopt;
}

QString withSlashes(const QString& setting)
{
    return QDir::fromNativeSeparators(setting);
}

bool isVariable(const QString& firstName)
{
    return firstName.size() > 2 && firstName.startsWith(QLatin1Char('%')) &&
           firstName.indexOf(QLatin1Char('%'), 1) > 1;
}

// The registry keeps each value as it was written: nothing in it ends or changes a value.
QString rawSettingLine(const QString&, const QString&, const QString&)
{
    return QString();
}

} // namespace DraftsFolderPlatform

#include "draftsfolderplatform.h"

// Windows has no "~name" for another user's profile folder: their profiles are not
// found by name, and not this user's to write in.
namespace DraftsFolderPlatform {

std::optional<QString> homeOfUser(const QString& name, QString* whyNot)
{
    *whyNot =
        QStringLiteral("on Windows \"~%1\" names no folder; write the folder itself").arg(name);
    return std::nullopt;
}

// The registry keeps each value as it was written: nothing in it ends or changes a value.
QString rawSettingLine(const QString&, const QString&, const QString&)
{
    return QString();
}

} // namespace DraftsFolderPlatform

#include "mailsettings.h"

#include "mailprogram.h"
#include "settings.h"

#include <cmath>

namespace MailSettings {

qint64 messageLimitBytes(const QString& value)
{
    bool ok = false;
    const double mb = value.trimmed().toDouble(&ok);
    if (ok && mb == 0)
        return 0;
    if (!ok || !std::isfinite(mb) || mb < 0 || mb * BytesPerMB < 1 || mb > 1e9)
        return static_cast<qint64>(DefaultMessageLimitMB * BytesPerMB);
    return static_cast<qint64>(mb * BytesPerMB);
}

int confirmAbove(const QString& value)
{
    bool ok = false;
    const int count = value.trimmed().toInt(&ok);
    return ok && count >= 0 ? count : DefaultConfirmAbove;
}

qint64 messageLimitBytes(const Settings& settings)
{
    return messageLimitBytes(settings.readSection(MailProgram::Section, MessageLimitKey, {}));
}

int confirmAbove(const Settings& settings)
{
    return confirmAbove(settings.readSection(MailProgram::Section, ConfirmAboveKey, {}));
}

QString megabytes(qint64 bytes)
{
    constexpr qint64 BytesPerKB = BytesPerMB / 1000;
    if (bytes < BytesPerMB - BytesPerKB / 2)
        return QStringLiteral("%1 KB").arg((bytes + BytesPerKB / 2) / BytesPerKB);
    const double tenths = std::round(static_cast<double>(bytes) * 10 / BytesPerMB);
    if (std::fmod(tenths, 10) == 0)
        return QStringLiteral("%1 MB").arg(static_cast<qint64>(tenths / 10));
    return QStringLiteral("%1 MB").arg(tenths / 10, 0, 'f', 1);
}

} // namespace MailSettings

/*
 * Parses the limit and confirmation counts from raw text, falling back to defaults, and reads them
 * from the settings store through one helper that tells the user once about a value it cannot use.
 * megabytes turns byte counts into the words shown with these limits.
 */
#include "mailsettings.h"

#include "dialogs.h"
#include "mailprogram.h"
#include "settings.h"
#include "settingswording.h"
#include "showntext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QDir>

namespace MailSettings {
namespace {
constexpr qint64 Largest = std::numeric_limits<qint64>::max();

// parse always yields a value, the default when unusable; the user is told only when firstNotice
// returns true, and the value is shown through ShownText::fromOutside.
template <class T>
T readAndTell(Settings& settings, Dialogs& dialogs, const QString& key,
              T (*parse)(const QString&, bool*), const QString& defaultWords, const QString& advice)
{
    const QString value = settings.readSection(MailProgram::Section, key, {});
    bool understood = true;
    const T result = parse(value, &understood);
    if (!understood) {
        const QString text =
            QStringLiteral("The setting %1=%2 %3 is not understood, so %4 is used. %5")
                .arg(key, ShownText::fromOutside(value),
                     SettingsWording::native().place(MailProgram::Section,
                                                     QDir::toNativeSeparators(settings.location())),
                     defaultWords, advice);
        if (settings.firstNotice(text))
            dialogs.plainMessage(text);
    }
    return result;
}
} // namespace

qint64 messageLimitBytes(const QString& value, bool* understood)
{
    const QString text = value.trimmed();
    bool ok = false;
    const double mb = text.toDouble(&ok);
    // Examples: "2.5" gives 2500000, "0" gives 0, "" is the default without complaint; "-1" or
    // "0.0000001" (0.1 byte) are not understood and give the default.
    const bool usable = text.isEmpty() || (ok && mb >= 0 && (mb == 0 || mb * BytesPerMB >= 1));
    if (understood)
        *understood = usable;
    if (!ok || !usable)
        return static_cast<qint64>(DefaultMessageLimitMB * BytesPerMB);
    // Also takes "inf": no message is that large.
    if (mb * BytesPerMB >= static_cast<double>(Largest))
        return Largest;
    return static_cast<qint64>(mb * BytesPerMB);
}

int confirmAbove(const QString& value, bool* understood)
{
    const QString text = value.trimmed();
    bool ok = false;
    const qlonglong count = text.toLongLong(&ok);
    // Whole numbers beyond what toLongLong takes are large all the same.
    const bool huge = !ok && !text.isEmpty() &&
                      std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
    const bool usable = text.isEmpty() || huge || (ok && count >= 0);
    if (understood)
        *understood = usable;
    // "3000000000" parses but exceeds int and is capped; "-5" is not understood and gives the
    // default 20.
    if (huge || (ok && count > std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return ok && count >= 0 ? static_cast<int>(count) : DefaultConfirmAbove;
}

qint64 messageLimitBytes(Settings& settings, Dialogs& dialogs)
{
    return readAndTell<qint64>(
        settings, dialogs, MessageLimitKey, &messageLimitBytes,
        QStringLiteral("the default limit of %1 MB").arg(DefaultMessageLimitMB),
        QStringLiteral("Write a number of megabytes with a point for decimals, such as 10 or "
                       "2.5; 0 turns the check off."));
}

int confirmAbove(Settings& settings, Dialogs& dialogs)
{
    return readAndTell<int>(
        settings, dialogs, ConfirmAboveKey, &confirmAbove,
        QStringLiteral("the default of %1 messages").arg(DefaultConfirmAbove),
        QStringLiteral("Write a whole number of messages, such as 50; 0 never asks."));
}

QString megabytes(qint64 bytes)
{
    constexpr qint64 BytesPerKB = BytesPerMB / 1000;
    // Examples: 1 gives "1 byte", 999 gives "999 bytes".
    if (bytes < BytesPerKB)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    // Counts that round to 1000 KB fall through, so 999500 reads "1 MB"; 1499 rounds to "1 KB".
    if (bytes < BytesPerMB - BytesPerKB / 2)
        return QStringLiteral("%1 KB").arg((bytes + BytesPerKB / 2) / BytesPerKB);
    const double tenths = std::round(static_cast<double>(bytes) * 10 / BytesPerMB);
    // Example: 20000000 gives 200 tenths, "20 MB"; 31400000 gives 314 tenths, "31.4 MB".
    if (std::fmod(tenths, 10) == 0)
        return QStringLiteral("%1 MB").arg(static_cast<qint64>(tenths / 10));
    return QStringLiteral("%1 MB").arg(tenths / 10, 0, 'f', 1);
}

} // namespace MailSettings

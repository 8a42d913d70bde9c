#pragma once

#include <QString>

class Settings;

// The run's limits from section "Mail" of the settings store.
namespace MailSettings {

inline const QString MessageLimitKey = QStringLiteral("MessageLimitMB");
inline const QString ConfirmAboveKey = QStringLiteral("ConfirmAbove");
constexpr double DefaultMessageLimitMB = 20;
constexpr int DefaultConfirmAbove = 20;
// Mail services count a megabyte as a million bytes or a little more; counting a
// million keeps messages under either.
constexpr qint64 BytesPerMB = 1000000;

// The largest message in bytes; 0 when the check is off ("0"). Anything that is not
// a positive number counts as the default.
qint64 messageLimitBytes(const QString& value);
// The number of messages a run may open without asking; 0 when it never asks. Anything
// that is not a whole number of 0 or more counts as the default.
int confirmAbove(const QString& value);

qint64 messageLimitBytes(const Settings& settings);
int confirmAbove(const Settings& settings);

// "20 MB", "31.4 MB": bytes in megabytes with at most one decimal; below a
// megabyte in kilobytes ("50 KB").
QString megabytes(qint64 bytes);

} // namespace MailSettings

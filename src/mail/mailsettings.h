#pragma once

#include <QString>

class Dialogs;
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

// The largest message in bytes; 0 when the check is off ("0"). Values too large to
// count are as large as can be counted ("inf" too). Anything that is not a number of
// megabytes the program can use counts as the default, and *understood is then false.
qint64 messageLimitBytes(const QString& value, bool* understood = nullptr);
// The number of messages a run may open without asking; 0 when it never asks; whole
// numbers too large to count are as large as can be counted. Anything that is not a
// whole number of 0 or more counts as the default, and *understood is then false.
int confirmAbove(const QString& value, bool* understood = nullptr);

// The values of the settings store. A value that is not understood counts as the
// default, and the first time in the program's life a value is met, the user is told.
qint64 messageLimitBytes(Settings& settings, Dialogs& dialogs);
int confirmAbove(Settings& settings, Dialogs& dialogs);

// "20 MB", "31.4 MB": bytes in megabytes with at most one decimal; below a
// megabyte in kilobytes ("50 KB"), below a kilobyte in bytes ("300 bytes").
QString megabytes(qint64 bytes);

} // namespace MailSettings

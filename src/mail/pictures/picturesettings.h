#pragma once

#include <QString>

class Settings;

// How pictures are sized and what they keep, from section "Mail" of the settings store.
namespace PictureSettings {

inline const QString Section = QStringLiteral("Mail");
inline const QString SizeKey = QStringLiteral("PictureSize");
// The box's last answer, preselected the next time it asks.
inline const QString LastAnswerKey = QStringLiteral("LastPictureSize");
inline const QString KeepDetailsKey = QStringLiteral("KeepPictureDetails");

enum class Size
{
    Ask,
    Small,
    Medium,
    Large,
    Original
};

// "ask", "small", …; anything else counts as Ask.
Size sizeOf(const QString& value);
QString nameOf(Size size);
// The longest side in pixels; 0 for Original and Ask.
int longestSide(Size size);
// True only for "true" (any letter case) or "1".
bool keepDetails(const QString& value);

Size size(const Settings& settings);
// The answer to preselect: the last one given, Medium before any.
Size lastAnswer(const Settings& settings);
bool keepDetails(const Settings& settings);
// Throws Failure when it cannot be stored.
void rememberAnswer(Settings& settings, Size answer);

} // namespace PictureSettings

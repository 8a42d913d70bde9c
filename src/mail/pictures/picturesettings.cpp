/*
 * Converts the picture settings in the Mail section between their stored text and Size values. One
 * table holds each size's name and longest side, and nameOf and longestSide index it by the enum's
 * value, so its rows must stay in enum order.
 */
#include "picturesettings.h"

#include "settings.h"

#include <array>

namespace PictureSettings {
namespace {
struct Named
{
    Size size;
    const char* name;
    int longestSide;
};
// Ask and Original both have a longest side of 0; callers tell them apart by the size.
constexpr std::array<Named, 5> Sizes{{{Size::Ask, "ask", 0},
                                      {Size::Small, "small", 800},
                                      {Size::Medium, "medium", 1280},
                                      {Size::Large, "large", 1920},
                                      {Size::Original, "original", 0}}};
} // namespace

Size sizeOf(const QString& value)
{
    // Spaces and letter case are ignored, so " Large " reads as Large; an empty or unknown value
    // is Ask.
    const QString wanted = value.trimmed().toLower();
    for (const Named& named : Sizes)
        if (wanted == QLatin1String(named.name))
            return named.size;
    return Size::Ask;
}

QString nameOf(Size size)
{
    return QLatin1String(Sizes.at(static_cast<size_t>(size)).name);
}

int longestSide(Size size)
{
    return Sizes.at(static_cast<size_t>(size)).longestSide;
}

bool keepDetails(const QString& value)
{
    const QString text = value.trimmed();
    // Only these two count as true; "yes" or "on" read as false.
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text == QLatin1String("1");
}

Size size(const Settings& settings)
{
    return sizeOf(settings.readSection(Section, SizeKey, {}));
}

Size lastAnswer(const Settings& settings)
{
    const Size last = sizeOf(settings.readSection(Section, LastAnswerKey, {}));
    // Ask is no answer the box gives, so a stored "ask", like a missing value, falls back to
    // Medium.
    return last == Size::Ask ? Size::Medium : last;
}

bool keepDetails(const Settings& settings)
{
    return keepDetails(settings.readSection(Section, KeepDetailsKey, {}));
}

void rememberAnswer(Settings& settings, Size answer)
{
    settings.writeSection(Section, LastAnswerKey, nameOf(answer));
}

} // namespace PictureSettings

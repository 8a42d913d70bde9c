#pragma once

#include <cmath>
#include <QRect>

// The window is designed in twips: 15 twips are one device-independent pixel.
namespace Layout {
constexpr int TwipsPerPixel = 15;

inline int pixels(int twips)
{
    return static_cast<int>(std::lround(twips / double(TwipsPerPixel)));
}

inline QRect rect(int left, int top, int width, int height)
{
    return QRect(pixels(left), pixels(top), pixels(width), pixels(height));
}
} // namespace Layout

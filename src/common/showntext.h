#pragma once

#include <QString>

// Text that comes from outside (a server's reply, a file name, another program's
// error output, a value from the settings file), made safe to put in front of the
// user: control characters and the invisible characters that reorder a line
// (U+200E/F, U+202A..U+202E, U+2066..U+2069, U+061C) each become U+FFFD, so that
// nothing can turn the surrounding sentence around or start a new line of its own,
// and text longer than maxLength characters is cut there with "…".
namespace ShownText {

inline constexpr qsizetype DefaultLimit = 500;

// One piece of outside text, kept on one line: line breaks and tabs become spaces.
QString fromOutside(const QString& text, qsizetype maxLength = DefaultLimit);

// A whole message whose lines may hold outside text: line breaks (CR LF, lone CR,
// lone LF) become LF and tabs stay; every other character is treated as above.
// Nothing is cut.
QString neutralised(const QString& message);

} // namespace ShownText

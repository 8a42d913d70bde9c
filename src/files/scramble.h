#pragma once

#include <QString>

// A keyed shift over the UTF-8 bytes of a text: byte i moves up by the code of key
// character ((i - 1) mod key length) + 1, wrapping at 255 (256 becomes 1), so no
// scrambled byte is ever 0. The scrambled bytes are kept as the Latin-1 text of the
// same bytes, one character per byte. The window's events are processed meanwhile.
QString ScrambleText(const QString& text, const QString& key);

// The inverse of ScrambleText for the same key.
QString UnscrambleText(const QString& text, const QString& key);

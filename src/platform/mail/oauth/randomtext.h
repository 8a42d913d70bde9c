#pragma once

#include <QByteArray>

// bytes from the system's secure random source as base64url text without padding: 32
// bytes make 43 characters.
QByteArray randomText(int bytes);

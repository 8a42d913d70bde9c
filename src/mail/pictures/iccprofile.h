#pragma once

#include <QByteArray>

// A colour profile as a copy keeps it.
namespace IccProfile {

// Profiles are a few KB; far larger ones are not read.
constexpr qint64 MaxBytes = 16 << 20;

// profile cut to the size its header gives, so that nothing after its end goes with it.
QByteArray trimmed(const QByteArray& profile);

} // namespace IccProfile

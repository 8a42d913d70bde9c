/*
 * Cuts a profile to the size in its first four big-endian bytes, when that size lies between 128
 * and the data's length.
 */
#include "iccprofile.h"

#include "tiffifd.h"

namespace IccProfile {

QByteArray trimmed(const QByteArray& profile)
{
    constexpr qsizetype HeaderBytes = 128;
    if (profile.size() < HeaderBytes)
        return profile;
    const qint64 declared = Endian::read(profile.constData(), 4, true);
    // With 5000 bytes declaring 3000, the first 3000 are kept; any other declared size leaves the
    // profile unchanged.
    return declared >= HeaderBytes && declared < profile.size() ? profile.left(declared) : profile;
}

} // namespace IccProfile

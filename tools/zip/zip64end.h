#pragma once

#include <cstdint>
#include <cstdio>

namespace ziptool {

// minizip writes the ZIP64 end-of-central-directory record only when the central directory
// starts beyond 4 GiB, not when the entries alone are too many for the plain end record;
// it then leaves 0xFFFF there with nothing behind it. This adds the ZIP64 record and its
// locator in front of the plain end record of such an archive, counting entryCount entries.
// Returns false when the stream could not be read or written (errno tells why).
bool completeZip64End(FILE* stream, uint64_t entryCount);

} // namespace ziptool

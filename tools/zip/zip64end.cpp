#include "zip64end.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/types.h>

namespace ziptool {

namespace {

constexpr uint32_t EndSignature = 0x06054b50;
constexpr uint32_t Zip64EndSignature = 0x06064b50;
constexpr uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr long EndSize = 22; // without a comment, as minizip writes it
constexpr long LocatorSize = 20;

uint64_t readLittle(const unsigned char* at, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

void putLittle(unsigned char*& at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i, value >>= 8)
        *at++ = static_cast<unsigned char>(value);
}

} // namespace

bool completeZip64End(FILE* stream, uint64_t entryCount)
{
    if (entryCount < 0xFFFF || fseeko(stream, 0, SEEK_END) != 0)
        return entryCount < 0xFFFF;
    const off_t endAt = ftello(stream) - EndSize;
    unsigned char end[EndSize];
    unsigned char locator[LocatorSize];
    if (endAt < LocatorSize || fseeko(stream, endAt - LocatorSize, SEEK_SET) != 0 ||
        std::fread(locator, 1, LocatorSize, stream) != LocatorSize ||
        std::fread(end, 1, EndSize, stream) != EndSize)
        return false;
    if (readLittle(end, 4) != EndSignature) {
        errno = EIO;
        return false;
    }
    if (readLittle(locator, 4) == Zip64LocatorSignature)
        return true;

    unsigned char tail[56 + LocatorSize + EndSize];
    unsigned char* at = tail;
    putLittle(at, Zip64EndSignature, 4);
    putLittle(at, 44, 8); // size of the rest of the record
    putLittle(at, 45, 2); // made by: a ZIP64-capable writer
    putLittle(at, 45, 2); // needed to extract
    putLittle(at, 0, 4);  // this disk
    putLittle(at, 0, 4);  // disk of the central directory
    putLittle(at, entryCount, 8);
    putLittle(at, entryCount, 8);
    putLittle(at, readLittle(end + 12, 4), 8); // size of the central directory
    putLittle(at, readLittle(end + 16, 4), 8); // its offset
    putLittle(at, Zip64LocatorSignature, 4);
    putLittle(at, 0, 4); // disk of the ZIP64 record
    putLittle(at, static_cast<uint64_t>(endAt), 8);
    putLittle(at, 1, 4); // disks in all
    std::memcpy(at, end, EndSize);
    return fseeko(stream, endAt, SEEK_SET) == 0 &&
           std::fwrite(tail, 1, sizeof tail, stream) == sizeof tail && std::fflush(stream) == 0;
}

} // namespace ziptool

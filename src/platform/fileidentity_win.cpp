/*
 * Asks Windows for the file information behind the C descriptor's handle and packs volume serial,
 * file index, size and last write time into an identity; a failure leaves the system's error text
 * in whyNot.
 */
#include "fileidentity.h"

#include <io.h>
#include <QFile>
#include <windows.h>

// The file number is only unique with the volume's serial number beside it; st_ino of the
// C library is always 0 here.
std::optional<FileIdentity> FileIdentity::of(const QFile& file, QString* whyNot)
{
    // A closed QFile has no descriptor, so the invalid handle stands for it and reports
    // ERROR_INVALID_HANDLE.
    const auto handle =
        file.handle() < 0 ? INVALID_HANDLE_VALUE : HANDLE(::_get_osfhandle(file.handle()));
    BY_HANDLE_FILE_INFORMATION information = {};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &information)) {
        if (whyNot)
            *whyNot = qt_error_string(handle == INVALID_HANDLE_VALUE ? ERROR_INVALID_HANDLE
                                                                     : int(::GetLastError()));
        return std::nullopt;
    }
    // Joins two 32-bit halves into one 64-bit value: high 1 and low 2 give 4294967298.
    const auto join = [](DWORD high, DWORD low) { return (quint64(high) << 32) | low; };
    return FileIdentity{information.dwVolumeSerialNumber,
                        join(information.nFileIndexHigh, information.nFileIndexLow),
                        qint64(join(information.nFileSizeHigh, information.nFileSizeLow)),
                        qint64(join(information.ftLastWriteTime.dwHighDateTime,
                                    information.ftLastWriteTime.dwLowDateTime))};
}

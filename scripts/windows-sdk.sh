#!/usr/bin/env bash
# Makes sure the MinGW-w64 SDK for the Windows build is in /opt/qt6-mingw64: unpacks the
# prebuilt copy from ../shared/windows-sdk/ when there is one, else builds it from Debian's
# source packages (about an hour on 2 cores). The extra libraries (GLib, GMime, libvips,
# exiv2, QtKeychain, Qt Network Authorization) come from a second archive, unpacked after.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sdk=/opt/qt6-mingw64
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
extra=$here/../../shared/windows-sdk/sdk-mingw64-extra.tar.xz
unpack_extra() {
    [ -f "$sdk/lib/pkgconfig/gmime-3.0.pc" ] && return 0
    [ -f "$extra" ] || { echo "windows-sdk: $extra is missing" >&2; return 1; }
    echo "windows-sdk: unpacking $extra"
    "${sudo[@]}" tar -C / -xJf "$extra"
}
if [ -f "$sdk/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    unpack_extra
    exit 0
fi

prebuilt=$here/../../shared/windows-sdk/sdk-mingw64.tar.xz
if [ -f "$prebuilt" ]; then
    echo "windows-sdk: unpacking $prebuilt"
    "${sudo[@]}" tar -C / -xJf "$prebuilt"
else
    echo "windows-sdk: building the SDK into $sdk (about an hour)"
    "${sudo[@]}" "$here/build-windows-sdk.sh" "$sdk"
fi
unpack_extra

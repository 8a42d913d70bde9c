#!/usr/bin/env bash
# Makes sure the MinGW-w64 SDK for the Windows build is in /opt/qt6-mingw64: unpacks the
# prebuilt copy from ../shared/windows-sdk/ when there is one, else builds it from Debian's
# source packages (about an hour on 2 cores).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sdk=/opt/qt6-mingw64
[ -f "$sdk/lib/cmake/Qt6/Qt6Config.cmake" ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
prebuilt=$here/../../shared/windows-sdk/sdk-mingw64.tar.xz
if [ -f "$prebuilt" ]; then
    echo "windows-sdk: unpacking $prebuilt"
    "${sudo[@]}" tar -C / -xJf "$prebuilt"
else
    echo "windows-sdk: building the SDK into $sdk (about an hour)"
    "${sudo[@]}" "$here/build-windows-sdk.sh" "$sdk"
fi

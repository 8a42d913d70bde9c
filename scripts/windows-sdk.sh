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
# The extra archive carries QtKeychain's and Qt Network Authorization's libraries but not
# their public headers. Those headers are the same on every system: they come from
# Debian's development packages of the very same versions (checked), beside the SDK's
# own Windows export header.
complete_headers() {
    local debian_auth=/usr/include/x86_64-linux-gnu/qt6/QtNetworkAuth
    local debian_keychain=/usr/include/qt6keychain
    if [ ! -f "$sdk/include/QtNetworkAuth/qoauth2authorizationcodeflow.h" ]; then
        cmp -s "$debian_auth/qtnetworkauthversion.h" "$sdk/include/QtNetworkAuth/qtnetworkauthversion.h" ||
            { echo "windows-sdk: qt6-networkauth-dev is not the SDK's version" >&2; return 1; }
        for header in "$debian_auth"/*; do
            [ -e "$sdk/include/QtNetworkAuth/$(basename "$header")" ] ||
                "${sudo[@]}" cp "$header" "$sdk/include/QtNetworkAuth/"
        done
    fi
    if [ ! -f "$sdk/include/qt6keychain/keychain.h" ]; then
        local version='set(PACKAGE_VERSION "'
        [ "$(grep -F "$version" "$sdk/lib/cmake/Qt6Keychain/Qt6KeychainConfigVersion.cmake")" = \
          "$(grep -F "$version" /usr/lib/x86_64-linux-gnu/cmake/Qt6Keychain/Qt6KeychainConfigVersion.cmake)" ] ||
            { echo "windows-sdk: qtkeychain-qt6-dev is not the SDK's version" >&2; return 1; }
        "${sudo[@]}" cp "$debian_keychain/keychain.h" "$sdk/include/qt6keychain/"
    fi
}
unpack_extra() {
    if [ ! -f "$sdk/lib/pkgconfig/gmime-3.0.pc" ]; then
        [ -f "$extra" ] || { echo "windows-sdk: $extra is missing" >&2; return 1; }
        echo "windows-sdk: unpacking $extra"
        "${sudo[@]}" tar -C / -xJf "$extra"
    fi
    complete_headers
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

#!/bin/sh
# Builds the MinGW-w64 SDK for cross-compiling Parcelwick for 64-bit Windows on Debian 12,
# from Debian's own source packages: Qt 6.4.2 (qtbase: Core, Gui, Widgets, Network, Test and
# the windows, offscreen and windowsvista plugins), libdeflate 1.14 (static) and minizip
# (static, from zlib 1.2.13's contrib). zlib itself comes from Debian's libz-mingw-w64-dev.
#
#   build-windows-sdk.sh [PREFIX]     default PREFIX: /opt/qt6-mingw64; about an hour on 2 cores
#
# The result is what the prebuilt sdk-mingw64.tar.xz holds (unpack it with
# `tar -C / -xJf sdk-mingw64.tar.xz`). Use it with the toolchain file it holds:
#   cmake -DCMAKE_TOOLCHAIN_FILE=/opt/qt6-mingw64/mingw64-toolchain.cmake ...
set -eu
PREFIX=${1:-/opt/qt6-mingw64}
HERE=$(cd "$(dirname "$0")" && pwd)
TOOLCHAIN=$HERE/../cmake/mingw64-toolchain.cmake
WORK=${WORK:-$(mktemp -d /tmp/parcelwick-sdk.XXXXXX)}
export DEBIAN_FRONTEND=noninteractive

# Debian's source packages are fetched with apt-get source, which needs deb-src lines.
if ! apt-cache showsrc qt6-base >/dev/null 2>&1 || [ -z "$(apt-cache showsrc qt6-base 2>/dev/null)" ]; then
  cat > /etc/apt/sources.list.d/debian-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt-get update -q
fi
apt-get install -y -q dpkg-dev cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
  qt6-base-dev qt6-base-dev-tools

cd "$WORK"
apt-get source --download-only qt6-base libdeflate zlib
tar xf qt6-base_6.4.2+dfsg.orig.tar.xz
tar xzf libdeflate_1.14.orig.tar.gz
tar xjf zlib_1.2.13.dfsg.orig.tar.bz2

# Debian's source leaves out the Wintab header (legacy Wacom tablet API) that the windows
# platform plugin includes; build the plugin without Wintab (pens still work as mice).
w=qtbase-everywhere-src-6.4.2/src/plugins/platforms/windows
sed -i 's/QT_CONFIG(tabletevent)/0 \/* no Wintab header in this source tree *\//' \
  "$w/qwindowscontext.cpp" "$w/qwindowspointerhandler.cpp" "$w/qwindowspointerhandler.h"
sed -i 's|CONDITION QT_FEATURE_tabletevent$|CONDITION QT_FEATURE_tabletevent AND EXISTS "${QtBase_SOURCE_DIR}/src/3rdparty/wintab/wintab.h"|' \
  "$w/CMakeLists.txt" "$w/../direct2d/CMakeLists.txt"

# Qt: host tools (moc, rcc, uic) come from Debian's own Qt 6.4.2.
mkdir -p qt-build && cd qt-build
../qtbase-everywhere-src-6.4.2/configure \
  -prefix "$PREFIX" -xplatform win32-g++ \
  -qt-host-path /usr -release -opensource -confirm-license -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -no-feature-sql -no-feature-printsupport -no-feature-concurrent \
  -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -no-feature-vulkan \
  -- -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN"
cmake --build . --parallel "$(nproc)"
cmake --install .
# Qt's own toolchain file loads the one it was built with: point it at the copy in the SDK.
sed -i 's|^set(__qt_initially_configured_toolchain_file ".*")|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../mingw64-toolchain.cmake")|' \
  "$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake"
cd ..

# libdeflate, static.
make -C libdeflate-1.14 CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar DISABLE_SHARED=1 libdeflatestatic.lib
mkdir -p "$PREFIX/include/minizip" "$PREFIX/lib/pkgconfig"
cp libdeflate-1.14/libdeflate.h "$PREFIX/include/"
cp libdeflate-1.14/libdeflatestatic.lib "$PREFIX/lib/libdeflate.a"
cat > "$PREFIX/lib/pkgconfig/libdeflate.pc" <<'PC'
prefix=${pcfiledir}/../..
libdir=${prefix}/lib
includedir=${prefix}/include

Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip (static, MinGW-w64)
Version: 1.14
Libs: -L${libdir} -ldeflate
Cflags: -I${includedir}
PC

# minizip, static, without the traditional encryption.
cd zlib-1.2.13.dfsg/contrib/minizip
for f in ioapi zip unzip iowin32 mztools; do
  x86_64-w64-mingw32-gcc-posix -O2 -DNOCRYPT= -c "$f.c" -o "$f.o"
done
x86_64-w64-mingw32-ar rcs "$PREFIX/lib/libminizip.a" ioapi.o zip.o unzip.o iowin32.o mztools.o
cp ioapi.h zip.h unzip.h iowin32.h mztools.h crypt.h "$PREFIX/include/minizip/"
cat > "$PREFIX/lib/pkgconfig/minizip.pc" <<'PC'
prefix=${pcfiledir}/../..
libdir=${prefix}/lib
includedir=${prefix}/include/minizip

Name: minizip
Description: Minizip zip file manipulation library (static, MinGW-w64)
Requires:
Version: 1.2.13
Libs: -L${libdir} -lminizip -lz
Cflags: -I${includedir}
PC
cp "$TOOLCHAIN" "$PREFIX/"
echo "SDK in $PREFIX"

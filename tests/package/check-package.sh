#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it as Debian's tools and a
# user would: lintian, the desktop entry and AppStream validators, its dependencies, and
# its program and archiver run from the unpacked files.
# check-package.sh BUILD_DIR VERSION   (under xvfb-run)
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'kill "${program:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb="$work/out/parcelwick_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }
pass "built $(basename "$deb")"

if lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
    pass "lintian reports no errors"
else
    fail "lintian:"; cat "$work/lintian.log" >&2
fi
grep -v '^running with root' "$work/lintian.log" || true

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libgmime-3.0-0 libdeflate0 libminizip1; do
    [[ ", $depends" == *", $library "* ]] || fail "Depends does not name $library: $depends"
done
pass "Depends: $depends"

root="$work/root"
dpkg-deb -x "$deb" "$root"
id=com.quorvane.Parcelwick
desktop-file-validate "$root/usr/share/applications/$id.desktop" && pass "desktop-file-validate" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 &&
    pass "appstreamcli validate" || { fail "appstreamcli validate"; cat "$work/appstream.log" >&2; }
# Software centres show these addresses as links: none may name a place that cannot
# exist (the reserved .example, .invalid, .test and .localhost names).
reserved='https?://([^/"<]*\.)?(example|invalid|test|localhost)([:/"<]|$)'
if grep -Eq "$reserved" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    dpkg-deb -f "$deb" Homepage | grep -Eq "$reserved"; then
    fail "the package or its AppStream data names an address that cannot exist"
else
    pass "no address that cannot exist"
fi

# The manual page describes every setting the README lists, where the settings are kept
# and how long outgoing copies stay.
readme="$(dirname "$0")/../../README.md"
manual=$(zcat "$root/usr/share/man/man1/parcelwick.1.gz")
keys=$(sed -n '/^### Mail program$/,/^## /p' "$readme" | grep -oE '^- `[A-Za-z]+`' | tr -d '` -')
[ -n "$keys" ] || fail "no settings found in $readme"
for words in $keys Quorvane.conf XDG_CONFIG_HOME "14 days"; do
    grep -qF "$words" <<<"$manual" || fail "the manual page does not mention $words"
done
pass "the manual page describes the settings: $(echo $keys)"

# Every place that names the version names the package's.
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream data has no release $version"
zcat "$root/usr/share/doc/parcelwick/changelog.gz" | head -1 | grep -q "^parcelwick ($version)" ||
    fail "the changelog does not start with $version"
zcat "$root/usr/share/man/man1/parcelwick.1.gz" | grep -q "^\.TH PARCELWICK 1 .*\"Parcelwick $version\"" ||
    fail "the manual page is not for $version"
[ "$(env -u DISPLAY "$root/usr/bin/parcelwick" --version)" = "parcelwick $version" ] ||
    fail "parcelwick --version"

printf 'packed by the packaged archiver\n' >"$work/note.txt"
if "$root/usr/lib/parcelwick/zip" "$work/packed.zip" "$work/note.txt" && unzip -t "$work/packed.zip" >/dev/null &&
    [ "$(unzip -p "$work/packed.zip" note.txt)" = "packed by the packaged archiver" ]; then
    pass "the packaged archiver packs a file"
else
    fail "the packaged archiver"
fi

# The program from the unpacked files opens its window; no session bus, so it reaches no
# other Parcelwick.
home="$work/home"
mkdir -p "$home/config/Quorvane"
printf '[Mail]\nClient=drafts\nDraftsFolder=%s/drafts\n' "$home" >"$home/config/Quorvane/Quorvane.conf"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    "$root/usr/bin/parcelwick" "$work/note.txt" >"$work/program.log" 2>&1 &
program=$!
window=
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Parcelwick$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
if [ -n "$window" ]; then
    pass "the packaged program opens its window"
else
    fail "the packaged program shows no window:"; cat "$work/program.log" >&2
fi

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }

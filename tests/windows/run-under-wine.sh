#!/usr/bin/env bash
# Builds Parcelwick for Windows (preset windows) and runs its test programs under Wine,
# in a throwaway prefix, without a display.
set -euo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
cd "$source_dir"

if [ ! -f /opt/qt6-mingw64/lib/cmake/Qt6/Qt6Config.cmake ] || [ ! -f /opt/qt6-mingw64/include/qt6keychain/keychain.h ]; then
    if [ -f ../shared/windows-sdk/sdk-mingw64.tar.xz ] || [ "${PARCELWICK_BUILD_WINDOWS_SDK:-0}" = 1 ]; then
        ./scripts/windows-sdk.sh
    else
        echo "SKIP: no Windows SDK in /opt/qt6-mingw64 (PARCELWICK_BUILD_WINDOWS_SDK=1 builds it)"
        exit 77
    fi
fi
for tool in wine x86_64-w64-mingw32-g++-posix; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

cmake --preset windows >/dev/null
cmake --build --preset windows

build=$source_dir/build/windows
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/parcelwick-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" QT_QPA_PLATFORM=offscreen
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wine wineboot -i >/dev/null 2>&1

# Every DLL the test programs need, found through the path.
qt_bin=/opt/qt6-mingw64/bin
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="Z:${qt_bin//\//\\};Z:${runtime//\//\\};Z:\\usr\\x86_64-w64-mingw32\\lib;Z:${build//\//\\}\\app"
export QT_PLUGIN_PATH="Z:${build//\//\\}\\app"

# The stand-in automation object under Outlook's name.
clsid='{B16DA4B1-AF19-49AD-9A92-7F2ACFB6658D}'
standin="Z:${build//\//\\}\\tests\\windows\\outlookstandin.dll"
wine reg add 'HKLM\Software\Classes\Outlook.Application\CLSID' /ve /d "$clsid" /f >/dev/null
wine reg add "HKLM\\Software\\Classes\\CLSID\\$clsid" /ve /d 'Outlook stand-in' /f >/dev/null
wine reg add "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /ve /d "$standin" /f >/dev/null
wine reg add "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /v ThreadingModel /d Apartment /f >/dev/null

# PARCELWICK_WINE_SECTIONS="pictures imap" runs only the named sections below; all by default.
wants() { [ -z "${PARCELWICK_WINE_SECTIONS:-}" ] || [[ " $PARCELWICK_WINE_SECTIONS " == *" $1 "* ]]; }

# A Linux program of the default preset that a section runs beside Wine: the one CTest
# names in the variable $1, else target $2 built here, at $3 in the default build.
linux_program() {
    if [ -n "${!1:-}" ]; then
        echo "${!1}"
        return
    fi
    { cmake --preset default && cmake --build --preset default --target "$2"; } >/dev/null
    echo "$source_dir/build/default/$3"
}

failed=0
# QtTest under Wine writes its log to a file; it is shown whatever the outcome.
run() {
    local log=$WINEPREFIX/test-log.txt
    echo "== $1 ${PARCELWICK_TEST_CLASSES:-}"
    rm -f "$log"
    if ! wine "$@" -o "Z:${log//\//\\},txt"; then
        failed=1
    fi
    cat "$log" 2>/dev/null || { echo "FAILED: $1 wrote no log"; failed=1; }
}
wants outlook && run "$build/tests/windows/tst_outlook.exe"
# ---- Simple MAPI: the stand-in mail program as the prefix's default mail program;
# MAPI32.DLL hands MAPISendMailW to the DLLPath of the default under Software\Clients\Mail.
mapi_client='HKLM\Software\Clients\Mail'
mapi_standin="Z:${build//\//\\}\\tests\\windows\\mapistandin.dll"
if wants mapi; then
wine reg add "$mapi_client" /ve /d 'Parcelwick MAPI stand-in' /f >/dev/null
wine reg add "$mapi_client\\Parcelwick MAPI stand-in" /v DLLPath /d "$mapi_standin" /f >/dev/null
run "$build/tests/windows/tst_mapi.exe"
fi
# ---- end of Simple MAPI

# ---- .eml drafts: written under long Unicode paths and opened with the program the
# prefix associates with .eml (the test registers emlstandin.exe, which copies each file
# it is given); Python's email module reads the copies back here.
if wants drafts; then
drafts_output=$WINEPREFIX/eml-opened
mkdir -p "$drafts_output"
PARCELWICK_EML_OUTPUT="Z:${drafts_output//\//\\}" run "$build/tests/windows/tst_drafts.exe"
python3 "$source_dir/tests/windows/check_drafts.py" "$drafts_output" || failed=1
# The mail account's secrets, in the Credential Manager.
run "$build/tests/windows/tst_credentials.exe"
fi
# ---- end of .eml drafts

# The test programs of what every system shares, one class at a time (each class
# writes the log anew), and the Windows platform layer itself.
export PARCELWICK_APP_DIR="Z:${build//\//\\}\\app" PARCELWICK_SOURCE_DIR="Z:${source_dir//\//\\}"
if wants shared; then
for program in recipients app; do
    classes=$(tr '\n' ' ' <"tests/$program/main.cpp" | grep -o 'runTests<[^>]*>' |
        sed 's/runTests<//; s/>//; s/[, ]\+/ /g')
    for class in $classes; do
        PARCELWICK_TEST_CLASSES=$class run "$build/tests/$program/test_$program.exe"
    done
done
run "$build/tests/windows/tst_windowsplatform.exe"
wine "$build/app/parcelwick.exe" --version | grep -q "^parcelwick " || { echo "FAILED: parcelwick.exe --version"; failed=1; }
fi

# ---- zip.exe on Windows paths --------------------------------------------------------
# The test program makes archives under Wine; unzip, 7-Zip and Python's zipfile read
# them back here.
if wants zip; then
zip_output=$WINEPREFIX/zip-archives
mkdir -p "$zip_output"
export PARCELWICK_ZIP_OUTPUT="Z:${zip_output//\//\\}"
run "$build/tests/windows/tst_zipwindows.exe"
x86_64-w64-mingw32-objdump -p "$build/app/zip.exe" | grep -q 'DLL Name: .*zlib\|DLL Name: lib' &&
    { echo "FAILED: zip.exe needs a DLL beside it"; failed=1; }
for archive in "$zip_output"/*.zip; do
    unzip -tq "$archive" >/dev/null || { echo "FAILED: unzip -t $archive"; failed=1; }
    7zz t "$archive" >/dev/null || { echo "FAILED: 7zz t $archive"; failed=1; }
done
python3 "$source_dir/tests/windows/check_archives.py" "$zip_output" || failed=1
fi
# ---- end of zip.exe on Windows paths -------------------------------------------------

# ---- the picture step on Windows paths -----------------------------------------------
# The pictures are made here (ImageMagick, libvips' command line, exiftool), in folders
# named in several scripts; the Windows test copies them under Wine, and exiftool and Qt
# read the copies back here.
if wants pictures; then
picture_cases=$(linux_program PARCELWICK_PICTURE_CASES picture_cases tests/pictures/picture_cases)
picture_root=$WINEPREFIX/drive_c/pictures
"$picture_cases" make "$picture_root" || failed=1
for class in TestPicturesWindows TestPictureMemoryWindows PictureQueueTest; do
    PARCELWICK_PICTURE_ROOT='C:\pictures' PARCELWICK_TEST_CLASSES=$class \
        run "$build/tests/windows/tst_pictureswindows.exe"
done
"$picture_cases" check "$picture_root" || failed=1
fi
# ---- end of the picture step ---------------------------------------------------------

# ---- imap: the mail account's backend against a real Dovecot on this side ----------
# Wine's sockets are this machine's: the Windows test program reaches a Dovecot server
# that parcelwick_test_dovecot (a Linux program of the default preset) runs on
# 127.0.0.1 with a self-signed certificate. The test pins it through Schannel, keeps the
# password in the Credential Manager and cuts a connection with a relay of its own.
# What it stored is read back here with imaplib; the password must be in no file in clear.
if wants imap; then
imap_started=$SECONDS
dovecot_helper=$(linux_program PARCELWICK_TEST_DOVECOT parcelwick_test_dovecot \
    tests/mail/parcelwick_test_dovecot)
imap_folder=$(mktemp -d /tmp/parcelwick-imap.XXXXXX)
imap_output=$imap_folder/output
mkdir -p "$imap_output"
coproc DOVECOT { PARCELWICK_SOURCE_DIR=$source_dir exec "$dovecot_helper" "$imap_folder"; }
declare -A dovecot=()
while read -r -t 120 line <&"${DOVECOT[0]}"; do
    [ "$line" = ready ] && break
    dovecot[${line%%=*}]=${line#*=}
done
if [ -z "${dovecot[port]:-}" ]; then
    echo "FAILED: imap: the test's Dovecot server did not start"
    failed=1
else
    export PARCELWICK_IMAP_PORT=${dovecot[port]} PARCELWICK_IMAP_FINGERPRINT=${dovecot[fingerprint]}
    export PARCELWICK_IMAP_OUTPUT="Z:${imap_output//\//\\}"
    imap_test=$build/tests/windows/tst_imapwindows.exe
    test -f "$build/app/tls/qschannelbackend.dll" ||
        { echo "FAILED: imap: the application folder has no TLS backend (tls/qschannelbackend.dll)"; failed=1; }
    # The program, with the mail account's libraries, starts from its own folder alone.
    (unset WINEPATH QT_PLUGIN_PATH; wine "$build/app/parcelwick.exe" --version) | grep -q "^parcelwick " ||
        { echo "FAILED: imap: parcelwick.exe does not start without DLLs from elsewhere"; failed=1; }
    run "$imap_test" wrongPasswordThenRight
    # A second process: the password comes from the Credential Manager, asked for by nobody.
    run "$imap_test" nextRunTakesThePasswordFromTheCredentialManager pinnedCertificate \
        catenateSendsTheArchiveOnce connectionCut
    eval "exec ${DOVECOT[1]}>&-"
    wait "$DOVECOT_PID" || { echo "FAILED: imap: the Drafts folder could not be read back"; failed=1; }
    python3 "$source_dir/tests/windows/check_imap_drafts.py" "$imap_output/expected.json" \
        "$imap_folder/drafts.json" || failed=1
    # Wine writes its registry to the prefix's files when the server ends.
    wineserver -w
    grep -q '^\[Software\\\\Wine\\\\Credential Manager\\\\' "$WINEPREFIX/user.reg" ||
        { echo "FAILED: imap: no entry under HKCU\\Software\\Wine\\Credential Manager"; failed=1; }
    "$dovecot_helper" --password |
        python3 "$source_dir/tests/windows/find_secret.py" "$WINEPREFIX" "$imap_output" || failed=1
fi
rm -rf "$imap_folder"
echo "imap: $((SECONDS - imap_started)) s"
fi
# ---- end of imap ---------------------------------------------------------------------

# The installer, silently: installs, the installed program starts, and uninstalling
# removes every file and entry it made but keeps the user's settings.
# ---- the installer -------------------------------------------------------------------
# Silently, over an earlier version: installs every DLL the installed program loads and
# nothing of the earlier version, the installed program opens its window on the display
# by itself, and uninstalling removes every file and entry it made but keeps the user's
# settings.

# Every DLL that the programs and plugins in folder $1 import, followed recursively, is in
# that folder or is one of Windows' own (the prefix's system32, or an API set, which the
# loader resolves itself); every DLL beside the programs is imported by something. Wine
# keeps a zlib1.dll of its own in system32, which Windows has not.
check_installed_dlls() {
    local folder=$1 system32=$WINEPREFIX/drive_c/windows/system32 status=0
    local -A seen=()
    local queue=("$folder/parcelwick.exe" "$folder/zip.exe" "$folder"/*/*.dll)
    while ((${#queue[@]})); do
        local file=${queue[0]} name found
        queue=("${queue[@]:1}")
        while read -r name; do
            [ -z "${seen[${name,,}]:-}" ] || continue
            seen[${name,,}]=1
            found=$(find "$folder" -maxdepth 1 -iname "$name" -print -quit)
            if [ -n "$found" ]; then
                queue+=("$found")
            elif [[ ${name,,} == zlib1.dll ]] || { [[ ${name,,} != api-ms-win-* ]] &&
                [ -z "$(find "$system32" -maxdepth 1 -iname "$name" -print -quit)" ]; }; then
                echo "FAILED: installer: ${file#"$folder"/} imports $name, which is not installed"
                status=1
            fi
        done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
    done
    for found in "$folder"/*.dll; do
        name=$(basename "$found")
        [ -n "${seen[${name,,}]:-}" ] ||
            { echo "FAILED: installer: $name is installed but nothing imports it"; status=1; }
    done
    return $status
}

# Starts the installed program with Wine's X11 driver, waits for its window, takes a
# screenshot into $1 and closes the program as its window's close button does.
check_installed_window() {
    local program=$1 shot=$2 window="" pid status=0
    env -u WINEPATH -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM -u PARCELWICK_APP_DIR \
        wine "$program" >"$WINEPREFIX/installed-program.log" 2>&1 &
    pid=$!
    for _ in $(seq 90); do
        window=$(xdotool search --onlyvisible --name '^Parcelwick$' 2>/dev/null | head -n 1) || true
        [ -z "$window" ] || break
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
    if [ -z "$window" ]; then
        echo "FAILED: installer: the installed parcelwick.exe showed no window"
        cat "$WINEPREFIX/installed-program.log"
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    sleep 3 # lets the window paint itself
    import -window root "$shot"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local colours
    colours=$(convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -format %k info:)
    # A drawn window has text, frames and buttons; an empty or unpainted one is one colour.
    if [ "${colours:-0}" -lt 8 ]; then
        echo "FAILED: installer: the window in $shot has $colours colours"
        status=1
    fi
    wine taskkill /im parcelwick.exe >/dev/null 2>&1 || true
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAILED: installer: the installed parcelwick.exe did not close"
        kill "$pid" 2>/dev/null || true
        status=1
    fi
    wait "$pid" 2>/dev/null || true
    return $status
}

# An installer of an earlier version in folder $1, whose files (a DLL, a plugin folder)
# the current one no longer ships.
make_earlier_installer() {
    local folder=$1
    mkdir -p "$folder/app/sqldrivers"
    for file in parcelwick.exe Qt6Xml.dll sqldrivers/qsqlite.dll; do
        printf 'earlier\n' >"$folder/app/$file"
    done
    cmake -DAPP_DIR="$folder/app" -DOUT="$folder/files.nsh" -P "$source_dir/cmake/InstallerFiles.cmake"
    makensis -V1 -INPUTCHARSET UTF8 -DVERSION=0.9.0 -DAPPDIR="$folder/app" \
        -DFILELIST="$folder/files.nsh" -DOUTFILE="$folder/Parcelwick-0.9.0-setup.exe" \
        -DICON="$source_dir/resources/windows/parcelwick.ico" \
        "$source_dir/resources/windows/installer.nsi" >/dev/null
}

if wants installer; then
cmake --build --preset windows --target installer >/dev/null
installed="$WINEPREFIX/drive_c/Program Files/Parcelwick"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Parcelwick.lnk"
sendto="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/SendTo/Parcelwick.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Parcelwick'
publisher_key='HKLM\Software\Quorvane'
settings_key='HKCU\Software\VB and VBA Program Settings\Quorvane\Parcelwick'
check() { "$@" >/dev/null || { echo "FAILED: installer: $*"; failed=1; }; }
absent() { ! "$@" >/dev/null 2>&1 || { echo "FAILED: installer: left behind: $*"; failed=1; }; }
# A first start for this user: no settings left by the sections before.
wine reg delete 'HKCU\Software\VB and VBA Program Settings\Quorvane' /f >/dev/null 2>&1 || true
make_earlier_installer "$WINEPREFIX/earlier"
wine "$WINEPREFIX/earlier/Parcelwick-0.9.0-setup.exe" /S && wineserver -w
check test -f "$installed/Qt6Xml.dll"
wine "$build/Parcelwick-1.0.0-setup.exe" /S && wineserver -w
absent test -e "$installed/Qt6Xml.dll"
absent test -e "$installed/sqldrivers"
check test -f "$installed/parcelwick.exe"
check test -f "$start_menu"
check test -f "$sendto"
check wine reg query "$uninstall_key" /v DisplayVersion
check_installed_dlls "$installed" || failed=1
# From here on the installed copy runs on what was installed, not on the build's folders.
env -u WINEPATH -u QT_PLUGIN_PATH wine "$installed/parcelwick.exe" --version | grep -q "^parcelwick " ||
    { echo "FAILED: installed parcelwick.exe --version"; failed=1; }
check_installed_window "$installed/parcelwick.exe" "$build/installed-program.png" || failed=1
wineserver -w
wine reg add "$settings_key" /v Subject /d kept /f >/dev/null
wine "$installed/uninstall.exe" /S && wineserver -w
absent test -e "$installed"
absent test -e "$start_menu"
absent test -e "$sendto"
absent wine reg query "$uninstall_key"
absent wine reg query "$publisher_key"
check wine reg query "$settings_key" /v Subject
echo "installer: $(stat -c %s "$build/Parcelwick-1.0.0-setup.exe") bytes"
fi
# ---- end of the installer ------------------------------------------------------------
exit $failed

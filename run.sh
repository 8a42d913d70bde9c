#!/usr/bin/env bash
# Installs what is missing, builds Parcelwick and starts it from its application folder.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Parcelwick needs a graphical desktop: no DISPLAY or WAYLAND_DISPLAY is set (try: xvfb-run ./run.sh)." >&2
    exit 1
fi
exec ./build/default/app/parcelwick "$@"

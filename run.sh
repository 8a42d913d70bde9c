#!/usr/bin/env bash
# Installs what is missing, builds Parcelwick and starts it from its application folder.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec ./build/default/app/parcelwick "$@"

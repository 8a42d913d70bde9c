#!/usr/bin/env bash
# Installs what is missing, builds Parcelwick and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default "$@"

# The window and mail tests once more, built with the address and undefined-behaviour
# sanitizers: any report they make fails the run.
cmake --preset debug >/dev/null
cmake --build --preset debug --target test_app test_mail
ctest --preset debug -R '^test_(app|mail)$'

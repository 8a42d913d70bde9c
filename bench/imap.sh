#!/usr/bin/env bash
# Times a run of 30 messages, each with the same 10 MB archive, stored by Parcelwick in the
# Drafts folder of a local Dovecot account (from Start to the closing message, which comes
# after the last APPEND), against curl --upload-file storing the same 30 messages one after
# another over one connection, taking turns. Dovecot offers CATENATE, so Parcelwick sends
# the archive once and has the server put each further message together from its own
# header and the first message's body; a line before the last times the same run to a
# server that does not offer it, where every message carries the archive. Run on demand:
#
#   bench/imap.sh [ROUNDS]     (default 3)
#
# Last line: imap: ours_s=… curl_s=… ratio=… peak_mb=… (averages per run; ratio is ours
# divided by curl's, so smaller is better; peak_mb is our process's highest resident memory
# during a run, which holds the window and the toolkit as well). A line before it gives the
# peak for thirty recipients and for ninety: memory must not grow with the recipients.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target test_mail_imap parcelwick_zip parcelwick_resources >/dev/null
export PARCELWICK_IMAP_BENCH=1 PARCELWICK_BENCH_ROUNDS=${1:-3} QT_QPA_PLATFORM=offscreen
export PARCELWICK_SOURCE_DIR=$PWD PARCELWICK_APP_DIR=$PWD/build/default/app
dbus-run-session -- build/default/tests/mail/test_mail_imap 2>&1 | grep -v '^dbus-daemon' |
    tee /tmp/parcelwick-imap-bench.log | grep -E '^(PASS|FAIL|imap:|imap-memory:|imap-without-catenate:)' || true
grep '^imap:' /tmp/parcelwick-imap-bench.log | tail -1

#!/usr/bin/env bash
# Folder scan: "Add All Files In Folder" on a generated tree (100,000 files in about
# 5,000 folders), from the chosen folder to the filled list, against `find DIR -type f`
# on the same tree in the same run. Both run five times on a warm cache, taking turns;
# the best wall time of each counts. Peak memory is that of our whole process.
#
# bench/folder-scan.sh [TREE_DIR]   (default: a tree kept under build/bench-tree)
set -euo pipefail
cd "$(dirname "$0")/.."

tree=${1:-build/bench-tree}
if [ ! -d "$tree" ]; then
    python3 bench/make-tree.py "$tree" 5000 100000 >&2
fi

cmake --preset default >/dev/null
cmake --build --preset default -j2 --target folderscan_driver >/dev/null
driver=build/default/tests/files/folderscan_driver
export QT_QPA_PLATFORM=offscreen

best() { python3 -c "import sys; print(f'{min(map(float, sys.argv[1:])):.3f}')" "$@"; }
now() { date +%s.%N; }

find "$tree" -type f >/dev/null # warm the cache
ours=() ours_cpu=() finds=() peaks=()
for _ in 1 2 3 4 5; do
    start=$(now)
    find "$tree" -type f >/dev/null
    finds+=("$(python3 -c "print($(now) - $start)")")
    line=$("$driver" "$tree" 2>/dev/null)
    echo "ours: $line" >&2
    ours+=("$(sed -E 's/^seconds=([0-9.]+).*/\1/' <<<"$line")")
    ours_cpu+=("$(sed -E 's/.*cpu_seconds=([0-9.]+).*/\1/' <<<"$line")")
    peaks+=("$(sed -E 's/.*peak_mb=([0-9.]+).*/\1/' <<<"$line")")
done

ours_s=$(best "${ours[@]}")
find_s=$(best "${finds[@]}")
peak_mb=$(python3 -c "import sys; print(max(map(float, sys.argv[1:])))" "${peaks[@]}")
ratio=$(python3 -c "print(f'{$ours_s / $find_s:.2f}')")
echo "ours_cpu_s=$(best "${ours_cpu[@]}") (CPU time of the click, less sensitive to a busy machine)"
echo "folder-scan: ours_s=$ours_s find_s=$find_s time_ratio=$ratio peak_mb=$peak_mb"

#!/usr/bin/env bash
# Folder scan: "Add All Files In Folder" on a generated tree (100,000 files in about
# 5,000 folders), from the chosen folder to the filled list, against `find DIR -type f`
# on the same tree in the same run. Each side runs three times on a warm cache; the
# best time counts. Peak memory is that of our whole process.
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

find "$tree" -type f >/dev/null # warm the cache
find_s=
for _ in 1 2 3; do
    start=$(date +%s.%N)
    find "$tree" -type f >/dev/null
    end=$(date +%s.%N)
    find_s=$(python3 -c "a=$end-$start; b='$find_s'; print(f'{min(a, float(b)) if b else a:.3f}')")
done

ours_s=
peak_mb=0
for _ in 1 2 3; do
    line=$("$driver" "$tree")
    echo "ours: $line" >&2
    s=$(sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$line")
    mb=$(sed -E 's/.*peak_mb=([0-9.]+).*/\1/' <<<"$line")
    ours_s=$(python3 -c "b='$ours_s'; print(f'{min($s, float(b)) if b else $s:.3f}')")
    peak_mb=$(python3 -c "print(max($mb, $peak_mb))")
done

ratio=$(python3 -c "print(f'{$ours_s / $find_s:.2f}')")
echo "folder-scan: ours_s=$ours_s find_s=$find_s time_ratio=$ratio peak_mb=$peak_mb"

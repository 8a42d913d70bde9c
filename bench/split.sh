#!/usr/bin/env bash
# Times our zip making one archive of about 240 MB of mixed files (the corpus of
# bench/zip_corpus.cpp without its 150 MB disk image) against making about 10 parts of
# the same files with --max-size, taking turns, and prints the medians. Run on demand:
#
#   bench/split.sh [ROUNDS]          (default 5; BENCH_DIR sets the work folder)
#
# Last line: split: whole_s=… parts_s=… ratio=… cpu_ratio=… parts=… max_size=…
# (ratios are the parts' wall and CPU time divided by the whole archive's, so smaller is
# better; the CPU time varies less on a busy machine).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
work=${BENCH_DIR:-/tmp/parcelwick-split-bench}
mkdir -p "$work"

[ -x /usr/bin/time ] || {
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends time
}
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target parcelwick_zip >/dev/null
zip=$PWD/build/default/app/zip

stamp=$(sha256sum bench/zip_corpus.cpp | cut -c1-16)
if [ "$(cat "$work/corpus.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "Generating the corpus in $work/corpus ..." >&2
    g++ -O2 -std=c++20 bench/zip_corpus.cpp -o "$work/zip_corpus" -ldeflate
    rm -rf "$work/corpus"
    "$work/zip_corpus" "$work/corpus"
    echo "$stamp" >"$work/corpus.stamp"
fi
cd "$work/corpus"
inputs=(text src lib photos archives small)
echo "input: $(find "${inputs[@]}" -type f | wc -l) files," \
    "$(($(du -scb "${inputs[@]}" | tail -1 | cut -f1) / 1000000)) MB" >&2

out="$work/out"
# timed NAME ARGUMENTS...: one run of zip into an empty folder; appends "wall cpu" to
# NAME.runs and leaves the archives' count and total size in $count and $bytes.
timed() {
    local name=$1
    shift
    rm -rf "$out" && mkdir -p "$out"
    /usr/bin/time -f '%e %U %S' -o "$work/$name.time" "$zip" "$@" "${inputs[@]}" >/dev/null
    local wall user sys
    read -r wall user sys <"$work/$name.time"
    echo "$wall $(echo "$user + $sys" | bc)" >>"$work/$name.runs"
    count=$(find "$out" -name '*.zip' | wc -l)
    bytes=$(du -cb "$out"/*.zip | tail -1 | cut -f1)
    printf '%-6s wall %6.2f s  cpu %6.2f s  %2d archive(s)  %d bytes\n' "$name" "$wall" \
        "$(echo "$user + $sys" | bc)" "$count" "$bytes" >&2
}

median() { # column of NAME.runs
    cut -d' ' -f"$2" "$work/$1.runs" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
ratio() { echo "scale=4; $1 / $2" | bc | sed 's/^\./0./'; }

rm -f "$work"/whole.runs "$work"/parts.runs
# A warm-up run that also gives the size for about ten parts.
timed whole "$out/Files.zip"
limit=$(((bytes + 9) / 10 + bytes / 100))
rm -f "$work/whole.runs"
for ((i = 1; i <= rounds; i++)); do
    echo "round $i of $rounds" >&2
    timed whole "$out/Files.zip"
    timed parts --max-size "$limit" "$out/Files.zip"
done
whole_s=$(median whole 1)
parts_s=$(median parts 1)
echo "split: whole_s=$whole_s parts_s=$parts_s ratio=$(ratio "$parts_s" "$whole_s")" \
    "cpu_ratio=$(ratio "$(median parts 2)" "$(median whole 2)") parts=$count max_size=$limit"

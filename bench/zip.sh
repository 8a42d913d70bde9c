#!/usr/bin/env bash
# Times our zip against Info-ZIP's zip (default level) and 7-Zip's fastest ZIP mode on the
# same generated corpus, taking turns, and prints the medians; beside them the I/O floor:
# reading every file and writing (and flushing) as many bytes, as an archive of stored
# entries would. Then measures our peak memory on a 2 GB input. Run on demand:
#
#   bench/zip.sh [ROUNDS]            (default 3; BENCH_DIR sets the work folder,
#                                     BENCH_CORPUS a folder of real files to use instead)
#
# BENCH_SET chooses the generated corpus: "generated" (default; about 400 MB of text, source,
# shared libraries, compressed images and archives, one 150 MB mixed file, small files) or
# "attachments" (about 300 MB of what people attach: JPEG photos, PDFs, office documents,
# screenshots, CSV and text).
#
# Last line: zip: ours_s=… infozip_s=… sevenzip_s=… floor_s=… time_ratio=… size_ratio=…
# vs7z_ratio=… floor_ratio=… peak_mb=… (ratios are ours divided by the peer's, so smaller is
# better). Before it: the probe's misses on the corpus (pieces stored without deflating that
# level 6 would have shrunk by more than 1 %), sizes and CPU times.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
set_name=${BENCH_SET:-generated}
work=${BENCH_DIR:-/tmp/parcelwick-zip-bench}
mkdir -p "$work"
case $set_name in
generated) generator=bench/zip_corpus.cpp corpus_dir=$work/corpus ;;
attachments) generator=bench/attachments_corpus.py corpus_dir=$work/attachments ;;
*)
    echo "BENCH_SET must be generated or attachments, not \"$set_name\"" >&2
    exit 2
    ;;
esac

# Peers and tools this script needs. (A here-string, not a pipe: grep -q would stop zip
# early, and pipefail would count that as a failure.)
missing=()
grep -q 'Info-ZIP' <<<"$(zip -v 2>/dev/null || true)" || missing+=(zip)
command -v 7zz >/dev/null || missing+=(7zip)
[ -x /usr/bin/time ] || missing+=(time)
command -v bc >/dev/null || missing+=(bc)
[ "$set_name" != attachments ] || /usr/bin/python3 -c 'import PIL' 2>/dev/null ||
    missing+=(python3-pil)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # env sets the variable for apt-get both with sudo and without it (as root).
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
fi
infozip=$(command -v zip)
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target parcelwick_zip >/dev/null
ours=$PWD/build/default/app/zip

# The corpus, made again only when its generator changed.
generator_sum=$(sha256sum "$generator" | cut -c1-16)
if [ "$(cat "$corpus_dir.stamp" 2>/dev/null)" != "$generator_sum" ]; then
    echo "Generating the $set_name corpus in $corpus_dir ..." >&2
    rm -rf "$corpus_dir"
    if [ "$set_name" = generated ]; then
        g++ -O2 -std=c++20 "$generator" -o "$work/zip_corpus" -ldeflate
        "$work/zip_corpus" "$corpus_dir"
    else
        /usr/bin/python3 "$generator" "$corpus_dir"
    fi
    echo "$generator_sum" >"$corpus_dir.stamp"
fi
corpus=$(realpath "${BENCH_CORPUS:-$corpus_dir}")
input_bytes=$(du -sbL "$corpus" | cut -f1)
echo "corpus $corpus: $(find -L "$corpus" -type f | wc -l) files, $((input_bytes / 1000000)) MB" >&2

# The probe's misses: pieces it stores that level 6 would shrink by more than 1 %.
g++ -O2 -std=c++20 -Itools/zip bench/probe_misses.cpp tools/zip/compressionprobe.cpp \
    -o "$work/probe_misses" -ldeflate
probe_line=$("$work/probe_misses" "$corpus")
echo "$probe_line" >&2

# run NAME ARCHIVE COMMAND...: one timed run; appends "wall cpu peak_kb size" to NAME.runs.
run() {
    local name=$1 archive=$2
    shift 2
    rm -f "$archive"
    (cd "$(dirname "$corpus")" && /usr/bin/time -f '%e %U %S %M' -o "$work/$name.time" "$@" >/dev/null)
    read -r wall user sys peak <"$work/$name.time"
    local size
    size=$(stat -c %s "$archive")
    echo "$wall $(echo "$user + $sys" | bc) $peak $size" >>"$work/$name.runs"
    printf '%-8s wall %6.2f s  cpu %6.2f s  peak %5d MB  archive %6.1f%%\n' "$name" "$wall" \
        "$(echo "$user + $sys" | bc)" $((peak / 1024)) "$(echo "100 * $size / $input_bytes" | bc -l)" >&2
    rm -f "$archive"
}

median() { # column of NAME.runs
    cut -d' ' -f"$2" "$work/$1.runs" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

rm -f "$work"/*.runs
for ((i = 1; i <= rounds; i++)); do
    echo "round $i of $rounds" >&2
    name=$(basename "$corpus")
    run ours "$work/ours.zip" "$ours" "$work/ours.zip" "$name"
    run infozip "$work/infozip.zip" "$infozip" -q -r "$work/infozip.zip" "$name"
    run sevenzip "$work/7z.zip" 7zz a -tzip -mx=1 -mmt=2 "$work/7z.zip" "$name"
    run floor "$work/floor.out" sh -c 'find -L "$1" -type f -print0 | xargs -0 cat |
        dd of="$2" bs=1M conv=fsync status=none' floor "$name" "$work/floor.out"
done

# Peak memory on a 2 GB input: the corpus's files one after the other, over and over.
big="$work/big.img"
rm -f "$big"
while [ "$(stat -c %s "$big" 2>/dev/null || echo 0)" -lt 2000000000 ]; do
    find -L "$corpus" -type f -print0 | xargs -0 cat >>"$big"
done
corpus=$big
input_bytes=$(stat -c %s "$big")
run big "$work/big.zip" "$ours" "$work/big.zip" "$(basename "$big")"
rm -f "$big"

ours_s=$(median ours 1)
infozip_s=$(median infozip 1)
sevenzip_s=$(median sevenzip 1)
floor_s=$(median floor 1)
ratio() { echo "scale=4; $1 / $2" | bc | sed 's/^\./0./'; }
echo "$probe_line"
echo "sizes: ours $(median ours 4) infozip $(median infozip 4) sevenzip $(median sevenzip 4) bytes;" \
    "cpu: ours $(median ours 2) infozip $(median infozip 2) sevenzip $(median sevenzip 2) s;" \
    "peak on the corpus: ours $(($(median ours 3) / 1024)) MB"
echo "zip: ours_s=$ours_s infozip_s=$infozip_s sevenzip_s=$sevenzip_s floor_s=$floor_s" \
    "time_ratio=$(ratio "$ours_s" "$infozip_s")" \
    "size_ratio=$(ratio "$(median ours 4)" "$(median infozip 4)")" \
    "vs7z_ratio=$(ratio "$ours_s" "$sevenzip_s")" \
    "floor_ratio=$(ratio "$ours_s" "$floor_s")" \
    "peak_mb=$(($(median big 3) / 1024))"

#!/usr/bin/env bash
# Pictures made smaller: 100 camera-sized JPEGs (12 MP, with structure, orientation tags
# and GPS positions) and a few HEIC and PNG files, each brought to a longest side of 1280
# at quality 85. Ours against vipsthumbnail and ImageMagick doing the same job, each using
# both cores (the two tools run two pictures at a time), in alternating rounds; the best
# wall time of each counts. Peak memory is that of our whole process.
#
# bench/pictures.sh [CORPUS_DIR] [ROUNDS]   (default: build/bench-pictures, 3 rounds)
set -euo pipefail
cd "$(dirname "$0")/.."

corpus=${1:-build/bench-pictures}
rounds=${2:-3}
if [ ! -f "$corpus/done" ]; then
    mkdir -p "$corpus"
    # Two fractal landscapes with fine noise; the photos are shifted copies of them.
    for base in 1 2; do
        convert -seed "$base" -size 4000x3000 plasma:fractal -attenuate 0.3 +noise Gaussian \
            "$corpus/base$base.png"
    done
    for i in $(seq -w 1 100); do
        base=$((10#$i % 2 + 1))
        vips wrap "$corpus/base$base.png" "$corpus/IMG_$i.jpg[Q=92]" --x $((10#$i * 37)) --y $((10#$i * 23))
        exiftool -q -overwrite_original -Orientation#=$((10#$i % 8 + 1)) -GPSLatitude=48.85 \
            -GPSLatitudeRef=N -GPSLongitude=2.29 -GPSLongitudeRef=E \
            -DateTimeOriginal="2026:07:14 10:30:00" "$corpus/IMG_$i.jpg"
    done
    for i in 1 2 3; do
        vips crop "$corpus/base2.png" "$corpus/HEIC_$i.heic[Q=60]" $((i * 10)) 0 3960 3000
        vips crop "$corpus/base1.png" "$corpus/PNG_$i.png" $((i * 10)) 0 3000 2000
    done
    rm -f "$corpus"/base*.png
    touch "$corpus/done"
fi
mapfile -t pictures < <(find "$corpus" -maxdepth 1 \( -name '*.jpg' -o -name '*.heic' -o -name '*.png' \) | sort)

cmake --preset default >/dev/null
cmake --build --preset default -j2 --target pictures_driver >/dev/null
driver=build/default/tests/pictures/pictures_driver
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

best() { python3 -c "import sys; print(f'{min(map(float, sys.argv[1:])):.3f}')" "$@"; }
now() { date +%s.%N; }
since() { python3 -c "print($(now) - $1)"; }

ours=() vips=() magick=() peaks=()
for round in $(seq "$rounds"); do
    rm -rf "${out:?}"/*
    line=$("$driver" 1280 "$out/ours" "${pictures[@]}")
    echo "round $round ours: $line" >&2
    ours+=("$(sed -E 's/^seconds=([0-9.]+).*/\1/' <<<"$line")")
    peaks+=("$(sed -E 's/.*peak_mb=([0-9]+).*/\1/' <<<"$line")")

    mkdir -p "$out/vips"
    start=$(now)
    printf '%s\0' "${pictures[@]}" |
        VIPS_CONCURRENCY=1 xargs -0 -n 10 -P 2 vipsthumbnail -s 1280 -o "$out/vips/%s.jpg[Q=85]"
    vips+=("$(since "$start")")
    echo "round $round vipsthumbnail: ${vips[-1]}" >&2

    mkdir -p "$out/magick"
    start=$(now)
    printf '%s\0' "${pictures[@]}" |
        xargs -0 -n 10 -P 2 mogrify -limit thread 1 -path "$out/magick" -auto-orient \
            -resize 1280x1280\> -quality 85 -strip -format jpg
    magick+=("$(since "$start")")
    echo "round $round ImageMagick: ${magick[-1]}" >&2
done

ours_s=$(best "${ours[@]}")
vips_s=$(best "${vips[@]}")
magick_s=$(best "${magick[@]}")
peak_mb=$(python3 -c "import sys; print(max(map(int, sys.argv[1:])))" "${peaks[@]}")
vs_vips=$(python3 -c "print(f'{$ours_s / $vips_s:.2f}')")
echo "pictures: ours_s=$ours_s vips_s=$vips_s magick_s=$magick_s vs_vips=$vs_vips peak_mb=$peak_mb"

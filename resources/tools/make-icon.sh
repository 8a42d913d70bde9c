#!/usr/bin/env bash
# Draws parcelwick.png, the program's icon: a parcel tied with a zipper (run from resources/).
set -euo pipefail
convert -size 256x256 xc:none \
  -fill '#00000022' -draw 'roundrectangle 30,46 238,238 22,22' \
  -fill '#d9a55b' -stroke '#8a5a22' -strokewidth 6 -draw 'roundrectangle 22,36 230,228 20,20' \
  -stroke none -fill '#c48a3f' -draw 'rectangle 25,36 227,92' \
  -fill '#3a6fb0' -draw 'rectangle 108,36 146,228' \
  -fill '#f3f3f3' -draw 'rectangle 121,40 133,224' \
  -fill '#2b4f7e' -draw 'rectangle 108,120 146,170' \
  -fill '#f3f3f3' -draw 'roundrectangle 116,128 138,162 6,6' \
  -fill '#2b4f7e' -draw 'circle 127,178 127,186' \
  parcelwick.png

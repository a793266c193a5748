#!/usr/bin/env bash
# Makes a Windows icon file (.ico) of the PNG pictures given, each kept as it
# is: an icon directory holds PNG images as they are (Windows Vista and
# later), so nothing needs redrawing. The build of corvatel-edit.exe runs it.
#   make-ico.sh OUT.ico PNG...
set -euo pipefail
out=$1
shift
[ $# -gt 0 ] || {
  echo "make-ico: no PNG given" >&2
  exit 2
}

# A little-endian number of 1, 2 or 4 bytes.
le() {
  local value=$1 bytes=$2 i
  for ((i = 0; i < bytes; i++)); do
    printf "\\x$(printf %02x $((value >> (8 * i) & 255)))"
  done
}

# The width and height in a PNG's header, checked to be a PNG's.
declare -a sizes
for png in "$@"; do
  signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || {
    echo "make-ico: $png is not a PNG" >&2
    exit 1
  }
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8}')
  if [ "$w" -gt 256 ] || [ "$h" -gt 256 ]; then
    echo "make-ico: $png is larger than 256 pixels" >&2
    exit 1
  fi
  sizes+=("$w $h")
done

tmp=$out.tmp
{
  le 0 2
  le 1 2 # an icon, not a cursor
  le $# 2
  offset=$((6 + 16 * $#))
  i=0
  for png in "$@"; do
    read -r w h <<<"${sizes[i]}"
    length=$(stat -c %s "$png")
    le $((w % 256)) 1 # 256 is written as 0
    le $((h % 256)) 1
    le 0 1 # no palette
    le 0 1
    le 1 2  # planes
    le 32 2 # bits per pixel
    le "$length" 4
    le "$offset" 4
    offset=$((offset + length))
    i=$((i + 1))
  done
  cat "$@"
} >"$tmp"
mv "$tmp" "$out"

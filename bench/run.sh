#!/usr/bin/env bash
# Every benchmark of the project in one run, printed as one table.
#
#   bench/run.sh [ROUNDS]        (default 9)
#
# Builds what it needs, makes its files (1 MiB, 64 MiB, 512 MiB and 2 GiB;
# the 2 GiB ones sparse; 512 MiB once more written in 64 KiB pieces; 1,000
# of 4 KiB), warms the page cache, and times each operation of
# corvatel taking turns with its references, ROUNDS times: cat, cp, cp + fsync,
# dd, grep and rg (C locale, case-insensitive fixed strings over binary
# data), the limits (a static program's start, touching every page of a
# mapping, reading every byte of it: bench/limits.c), StormLib opening the archive, smpq listing it, and an empty Qt
# window under Xvfb for the window's start (and, beside it, the least window
# with text and a menu bar, bench/text_window.cpp). It covers what find_name.sh,
# archive_bench.sh, archive_list_bench.sh, crafted_table.sh and
# import_cost.sh measure one by one. Each line of the table gives the operation, the file's
# size, the reference, the ratio of the two (fastest run against fastest run,
# median against median), the operation's own times, and the peak of its
# private memory (heap and stack; a mapped file's pages are not private).
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-9}

source scripts/setup.sh
corvatel_install_missing ripgrep xvfb dbus-daemon libstorm-dev smpq gcc libx11-dev >&2
corvatel_build default >/dev/null
cmake --build --preset default --target find_name_bench empty_window text_window -j "$(nproc)" >/dev/null

corvatel=$PWD/build/default/bin/corvatel
edit=$PWD/build/default/bin/corvatel-edit
empty=$PWD/build/default/bench/empty_window
labelled=$PWD/build/default/bench/text_window
names=$PWD/build/default/bench/find_name_bench
work=$(mktemp -d "${TMPDIR:-/var/tmp}/corvatel-bench.XXXXXX")
xvfb=
bus=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ -n "$bus" ] && kill "$bus" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

gcc -O2 -Wall -o "$work/measure" bench/measure.c
gcc -O2 -Wall -o "$work/map_time" bench/map_time.c -lX11
gcc -O2 -Wall -o "$work/storm_open" bench/storm_open.c -lstorm
gcc -O2 -Wall -o "$work/limits" bench/limits.c -lpthread
# The least a program's start costs: a static one that does nothing.
printf 'int main(void) { return 0; }\n' | gcc -O2 -static -x c -o "$work/static_start" -
measure=$work/measure

# --- files ------------------------------------------------------------------
# Written in large pieces, as a copy writes them: the page cache then holds
# them in large folios, which a mapping takes in whole. (Written a few KiB at
# a time, the same bytes cost the scan about four times as much.)
MiB=$((1 << 20))
part() { dd if="$1" of="$3" bs=4M count=$(($2 / 4)) status=none; }  # FROM MIB TO
append() { dd if="$1" of="$2" bs=4M oflag=append conv=notrunc status=none; }
# The texts searched: rare, one whose first letter is frequent (its first 41
# characters open a text that the file holds everywhere), one that is not
# there, and one of 123 characters. The file holds the long one, in the
# other letter case, once, 4 KiB before its end.
long='Software\Blizzard Entertainment\StarCraft\stardat.mpq'
while [ ${#long} -lt 123 ]; do long+='\patch_rt\maps'; done
long=${long:0:123}
rare='stardat.mpq'
frequent='software\blizzard entertainment\starcraft'
absent='no such name.mpq'

echo "Making the files in $work ..." >&2
for size in 1 64 512; do
  "$names" make "$work/made" $((size * MiB)) "$long"
  dd if="$work/made" of="$work/exe$size" bs=4M status=none
done
# The same 512 MiB written 64 KiB at a time, as a download or another tool
# leaves it: the page cache holds it in small folios.
dd if="$work/exe512" of="$work/pieces512" bs=64K status=none
rm "$work/made"
# An archive of 16 MiB for the opens, one of 512 MiB for the copies; both
# real, stored uncompressed.
make_archive() {  # MIB NAME
  head -c $(($1 * MiB)) /dev/urandom >"$work/payload.bin"
  (cd "$work" && smpq -c -q -M 1 -C none "$2" payload.bin)
  rm "$work/payload.bin"
}
make_archive 16 small.mpq
make_archive 512 big.mpq
# 64 and 512 MiB with the archive near the end. (StormLib finds no archive
# that starts 128 MiB or more into a file: it is compared on the 64 MiB one.)
part "$work/exe64" 48 "$work/game64"
part "$work/exe512" 496 "$work/game512"
append "$work/small.mpq" "$work/game64"
append "$work/small.mpq" "$work/game512"
# 2 GiB, sparse: 64 MiB of data, a hole, then 64 MiB of data or the archive.
part "$work/exe512" 64 "$work/exe2048"
truncate -s $((1984 * MiB)) "$work/exe2048"
cp --sparse=always "$work/exe2048" "$work/game2048"
append "$work/exe64" "$work/exe2048"
truncate -s $((2032 * MiB)) "$work/game2048"
append "$work/small.mpq" "$work/game2048"
# The copies: an executable's own bytes and the big archive behind them.
HEAD=1200128
head -c "$HEAD" "$work/exe64" >"$work/head.exe"
cp "$work/head.exe" "$work/copies.exe"
append "$work/big.mpq" "$work/copies.exe"
# A version table of 1 MiB whose 32,767 offsets are all equal: every string
# runs to the end of the file.
{
  printf '\377\177'
  head -c 65534 /dev/zero | tr '\0' '\377'
  head -c $((MiB - 65536)) /dev/zero | tr '\0' 'x'
} >"$work/crafted.tbl"
head -c 4096 /dev/zero >"$work/small.exe"
# A script's loop over 1,000 small executables.
mkdir "$work/many"
for i in $(seq -w 1 1000); do cp "$work/head.exe" "$work/many/$i.exe"; truncate -s 4096 "$work/many/$i.exe"; done
# An archive of 1,000 files of 64 KiB behind the same bytes, for the listing.
mkdir "$work/units"
head -c $((1000 * 65536)) /dev/urandom | split -a 4 -d -b 65536 - "$work/units/unit"
(cd "$work/units" && ls | xargs smpq -c -q -M 1 -C none -m 2048 ../list.mpq)
rm -r "$work/units"
cp "$work/head.exe" "$work/listed.exe"
append "$work/list.mpq" "$work/listed.exe"
sync

# --- checks before timing: every operation does what it is compared for ----
fail() { echo "bench: $*" >&2; exit 1; }
for f in game64 game512 game2048; do
  "$corvatel" --json info "$work/$f" | grep -q '"hasArchive": true' || fail "info finds no archive in $f"
done
"$work/storm_open" "$work/game64" >/dev/null || fail "StormLib cannot open game64"
for text in "$rare" "$frequent" "$long"; do
  pos=$("$corvatel" --json find "$work/exe512" "$text" | grep -o '"pos": *[0-9]*' | grep -o '[0-9]*$')
  off=$(LC_ALL=C grep -a -b -o -i -F -m1 -- "$text" "$work/exe512" | head -n1 | cut -d: -f1)
  [ "$((off + 1))" = "$pos" ] || fail "find and grep disagree on '$text': $pos, $off"
done
if "$corvatel" find "$work/exe512" "$absent" >/dev/null 2>&1; then fail "find finds '$absent'"; fi
"$corvatel" extract "$work/copies.exe" "$work/out.mpq" >/dev/null
cmp -s "$work/out.mpq" "$work/big.mpq" || fail "extract: wrong bytes"
cp "$work/head.exe" "$work/imp.exe"
"$corvatel" import "$work/imp.exe" "$work/big.mpq" >/dev/null
cmp -s "$work/imp.exe" "$work/copies.exe" || fail "import: wrong bytes"
rm -f "$work/out.mpq" "$work/imp.exe"
listed=$("$corvatel" --json archive "$work/listed.exe" | grep -c '"name"')
[ "$listed" -eq 1000 ] && [ "$(smpq -l -q "$work/listed.exe" | wc -l)" -eq 1000 ] ||
  fail "the listings of the 1,000 files differ"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")
"$work/map_time" "$empty" >/dev/null || fail "no empty window under Xvfb"
# A session bus, as a desktop has: the window's accessibility connects to it.
# Without one, libdbus tries to start dbus-launch from the window's process.
dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 4>"$work/bus" 5>"$work/bus.pid"
bus=$(cat "$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus")

for f in "$work"/* "$work"/many/*; do if [ -f "$f" ]; then cat "$f" >/dev/null; fi; done  # warm page cache

# --- timing -----------------------------------------------------------------
# stats FILE: the fastest and the median of the times in column 1.
stats() { sort -n "$1" | awk '{t[NR] = $1} END {printf "%s %s\n", t[1], t[int((NR + 1) / 2)]}'; }
peak() { sort -n -k2 "$1" | tail -n1 | awk '{print $2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

idle_kib=
TABLE=$work/table
printf '| operation | size | reference | ratio min / median | time ms min / median | peak private |\n' >"$TABLE"
printf '|---|---|---|---|---|---|\n' >>"$TABLE"

# row OPERATION SIZE SETUP COMMAND [REFERENCE COMMAND]...: the commands take
# turns, ROUNDS times, SETUP before each. Commands are shell text, run with
# their output thrown away and their exit status ignored (what they do is
# checked above), unless a signal ended them.
# TIMER is measure, or map_time for the windows.
TIMER=measure
row() {
  local op=$1 size=$2 setup=$3
  shift 3
  local -a label=("$op") cmd=("$1")
  shift
  while [ $# -gt 0 ]; do label+=("$1"); cmd+=("$2"); shift 2; done
  local i r
  for i in "${!cmd[@]}"; do : >"$work/t$i"; done
  for ((r = 0; r < ROUNDS; r++)); do
    for i in "${!cmd[@]}"; do
      eval "$setup"
      if [ "$TIMER" = measure ]; then
        local rc=0
        eval "\"\$measure\" ${cmd[i]}" 2>/dev/null >>"$work/t$i" || rc=$?
        [ "$rc" -lt 128 ] || fail "${label[i]} ($op) ended by signal $((rc - 128))"
      else
        { eval "\"\$work/map_time\" ${cmd[i]}" 2>/dev/null || true; } | awk '{print $1, "-"}' >>"$work/t$i"
      fi
    done
  done
  local own mine kib memory
  read -r own mine < <(stats "$work/t0")
  kib=$(peak "$work/t0")
  if [ "$kib" = - ]; then
    memory=-
  else
    memory=$(awk -v k="$kib" -v idle="${idle_kib:-}" 'BEGIN {
      printf "%.1f MiB", k / 1024
      if (idle != "") printf " (%+.1f)", (k - idle) / 1024 }')
  fi
  if [ ${#cmd[@]} -eq 1 ]; then
    printf '| %s | %s | - | - | %.1f / %.1f | %s |\n' "$op" "$size" "$own" "$mine" "$memory" >>"$TABLE"
  fi
  for ((i = 1; i < ${#cmd[@]}; i++)); do
    local rmin rmed
    read -r rmin rmed < <(stats "$work/t$i")
    printf '| %s | %s | %s | %s / %s | %.1f / %.1f | %s |\n' "$op" "$size" "${label[i]}" \
      "$(ratio "$own" "$rmin")" "$(ratio "$mine" "$rmed")" "$own" "$mine" "$memory" >>"$TABLE"
  done
  echo "  $op, $size" >&2
}

echo "Timing, $ROUNDS rounds ..." >&2
load_before=$(cut -d' ' -f1 /proc/loadavg)
row "corvatel --version" "-" : "\"\$corvatel\" --version"
idle_kib=$(peak "$work/t0")

# The open's scan: no archive, the whole file scanned; an archive near the end.
# The start: a 4 KiB file, alone and in a script's loop over 1,000 of them.
row "corvatel info" "4 KiB" : "\"\$corvatel\" info \"\$work/small.exe\"" \
  cat "cat \"\$work/small.exe\"" \
  "static program's start" "\"\$work/static_start\""
loop='sh -c '"'"'for f in "$0"/*.exe; do "$@" "$f"; done'"'"' "$work/many"'
row "corvatel info, 1,000 files, a process each" "4 KiB each" : "$loop \"\$corvatel\" info" \
  "cat, the same loop" "$loop cat" \
  "static program, the same loop" "$loop \"\$work/static_start\""
for size in 1 64 512 2048; do
  label="$size MiB"; [ "$size" = 2048 ] && label="2 GiB (sparse)"
  refs=(cat "cat \"\$work/exe$size\"")
  [ "$size" = 512 ] && refs+=("page touch" "\"\$work/limits\" touch \"\$work/exe$size\"")
  row "corvatel info, no archive" "$label" : "\"\$corvatel\" info \"\$work/exe$size\"" "${refs[@]}"
done
row "corvatel info, archive near the end" "64 MiB" : "\"\$corvatel\" info \"\$work/game64\"" \
  cat "cat \"\$work/game64\"" \
  "StormLib open" "\"\$work/storm_open\" \"\$work/game64\""
for size in 512 2048; do
  label="$size MiB"; [ "$size" = 2048 ] && label="2 GiB (sparse)"
  row "corvatel info, archive near the end" "$label" : "\"\$corvatel\" info \"\$work/game$size\"" \
    cat "cat \"\$work/game$size\""
done

# The file whose page cache is in small pieces.
row "corvatel info, no archive, written in 64 KiB pieces" "512 MiB" : "\"\$corvatel\" info \"\$work/pieces512\"" \
  cat "cat \"\$work/pieces512\"" \
  "page touch" "\"\$work/limits\" touch \"\$work/pieces512\""
row "corvatel find, text not found, written in 64 KiB pieces" "512 MiB" : \
  "-o \"\$work/found\" \"\$corvatel\" find \"\$work/pieces512\" \"\$absent\"" \
  "rg -i -F -a" "-o \"\$work/found\" rg -a -b -o -i -F -m1 -- \"\$absent\" \"\$work/pieces512\"" \
  "read every byte" "\"\$work/limits\" read \"\$work/pieces512\""

# The name search over the whole file, for each kind of text.
grep_c='-o "$work/found" env LC_ALL=C grep -a -b -o -i -F -m1 --'
rg_c='-o "$work/found" rg -a -b -o -i -F -m1 --'
for kind in rare frequent absent long; do
  text=${!kind}
  case $kind in
    rare) what="rare text" ;; frequent) what="frequent first letter" ;;
    absent) what="text not found" ;; long) what="123-character text" ;;
  esac
  refs=("grep -i -F -a" "$grep_c \"\$text\" \"\$work/exe512\"" "rg -i -F -a" "$rg_c \"\$text\" \"\$work/exe512\"")
  # Not found, every byte is looked at: the search against reading them all.
  [ "$kind" = absent ] && refs+=("read every byte" "\"\$work/limits\" read \"\$work/exe512\"")
  row "corvatel find, $what" "512 MiB" : "-o \"\$work/found\" \"\$corvatel\" find \"\$work/exe512\" \"\$text\"" "${refs[@]}"
done
for size in 1 64; do
  row "corvatel find, rare text" "$size MiB" : "-o \"\$work/found\" \"\$corvatel\" find \"\$work/exe$size\" \"\$rare\"" \
    "grep -i -F -a" "$grep_c \"\$rare\" \"\$work/exe$size\"" \
    "rg -i -F -a" "$rg_c \"\$rare\" \"\$work/exe$size\""
done

# The copies: Extract and Import of the 512 MiB archive.
row "corvatel extract" "512 MiB" 'rm -f "$work"/out.mpq "$work"/cp.mpq "$work"/dd.mpq' \
  "\"\$corvatel\" extract \"\$work/copies.exe\" \"\$work/out.mpq\"" \
  cp "cp \"\$work/big.mpq\" \"\$work/cp.mpq\"" \
  "cp + fsync" "sh -c 'cp \"\$1\" \"\$2\" && sync \"\$2\"' _ \"\$work/big.mpq\" \"\$work/cp.mpq\"" \
  dd "dd if=\"\$work/copies.exe\" of=\"\$work/dd.mpq\" bs=1M iflag=skip_bytes skip=$HEAD status=none"
row "corvatel import" "512 MiB" 'cp "$work/head.exe" "$work/imp.exe"; rm -f "$work/cp.mpq"; sync' \
  "\"\$corvatel\" import \"\$work/imp.exe\" \"\$work/big.mpq\"" \
  cp "cp \"\$work/big.mpq\" \"\$work/cp.mpq\"" \
  "cp + fsync" "sh -c 'cp \"\$1\" \"\$2\" && sync \"\$2\"' _ \"\$work/big.mpq\" \"\$work/cp.mpq\"" \
  dd "dd if=\"\$work/big.mpq\" of=\"\$work/imp.exe\" bs=1M oflag=seek_bytes seek=$HEAD conv=notrunc status=none"

# A crafted version table read at the start.
row "corvatel info, 1 MiB crafted version table" "4 KiB" : \
  "\"\$corvatel\" --table \"\$work/crafted.tbl\" info \"\$work/small.exe\"" \
  "corvatel --version" "\"\$corvatel\" --version"

# The listing of an archive through the same library.
row "corvatel archive, 1,000 files" "66 MiB" : "\"\$corvatel\" archive \"\$work/listed.exe\"" \
  "smpq -l" "smpq -l -q \"\$work/listed.exe\""

# The window: from the start until it is mapped, alone and with a file
# named at the start (opened once the window is shown; the archive of
# game512 starts past 128 MiB and is not read), and once without the
# session bus.
TIMER=map_time
row "window mapped" "-" : "\"\$edit\"" "empty Qt window" "\"\$empty\"" \
  "a window of one label and one menu" "\"\$labelled\""
row "window mapped, file named at start" "512 MiB" : "\"\$edit\" \"\$work/exe512\"" \
  "empty Qt window" "\"\$empty\""
row "window mapped, archive past 128 MiB named at start" "512 MiB" : \
  "\"\$edit\" \"\$work/game512\"" "empty Qt window" "\"\$empty\""
row "window mapped, no session bus" "-" : "env -u DBUS_SESSION_BUS_ADDRESS \"\$edit\"" \
  "empty Qt window" "env -u DBUS_SESSION_BUS_ADDRESS \"\$empty\""
TIMER=measure

# The search alone, in memory: the best of ROUNDS searches in one process,
# against the fastest grep of the same text above.
read -r _ search_ms _ < <("$names" time "$work/exe512" "$rare" "$ROUNDS")
: >"$work/t0"
for ((r = 0; r < ROUNDS; r++)); do eval "\"\$measure\" $grep_c \"\$rare\" \"\$work/exe512\"" >>"$work/t0" || true; done
read -r grep_min _ < <(stats "$work/t0")
printf '| FindName alone, in memory (best) | 512 MiB | grep -i -F -a | %s / - | %.1f / - | - |\n' \
  "$(ratio "$search_ms" "$grep_min")" "$search_ms" >>"$TABLE"

echo
# The machine's state: what else ran, and what the kernel does with the page cache.
machine=$(nproc)" cores"
grep -q '^flags.* hypervisor' /proc/cpuinfo && machine+=" (a virtual machine)"
machine+=", load average $load_before before and $(cut -d' ' -f1 /proc/loadavg) after"
machine+=", Linux $(uname -r)"
thp=$(grep -o '\[[a-z]*\]' /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null | tr -d '[]' || true)
[ -n "$thp" ] && machine+=", transparent huge pages $thp"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $machine, $ROUNDS rounds, warm page cache"
echo
cat "$TABLE"

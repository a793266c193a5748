#!/usr/bin/env bash
# The window rows of bench/run.sh alone: the time from the start of
# corvatel-edit until its window is mapped under Xvfb, against the empty Qt
# window built with the same flags (bench/empty_window.cpp), the two taking
# turns. Alone, with a 512 MiB file named at start, with an executable whose
# archive starts past 128 MiB named at start, and once without a session bus;
# the window alone also against the least window with text and a menu bar
# (bench/text_window.cpp).
#
#   bench/window_start.sh [ROUNDS] [CPUS]     (defaults: 21, all processors)
#
# CPUS (a taskset list such as 10-14) pins Xvfb, the session bus and every
# run to those processors, away from other work on a shared machine. Each
# line gives the ratio of the fastest runs and of the medians, and the
# window's own times, as bench/run.sh does, and the load average beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-21}
CPUS=${2:-}

source scripts/setup.sh
corvatel_install_missing xvfb dbus-daemon gcc libx11-dev smpq >&2
corvatel_build default >/dev/null
cmake --build --preset default --target find_name_bench empty_window text_window -j "$(nproc)" >/dev/null

edit=$PWD/build/default/bin/corvatel-edit
empty=$PWD/build/default/bench/empty_window
labelled=$PWD/build/default/bench/text_window
names=$PWD/build/default/bench/find_name_bench
work=$(mktemp -d "${TMPDIR:-/var/tmp}/corvatel-window.XXXXXX")
xvfb=
bus=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$bus" ]; then kill "$bus" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
pin=()
[ -z "$CPUS" ] || pin=(taskset -c "$CPUS")

gcc -O2 -Wall -o "$work/map_time" bench/map_time.c -lX11
# The files of bench/run.sh's window rows: 512 MiB in large pieces, and the
# same with a real 16 MiB archive at its end.
MiB=$((1 << 20))
"$names" make "$work/made" $((512 * MiB)) 'stardat.mpq'
dd if="$work/made" of="$work/exe512" bs=4M status=none
rm "$work/made"
head -c $((16 * MiB)) /dev/urandom >"$work/payload.bin"
(cd "$work" && smpq -c -q -M 1 -C none small.mpq payload.bin)
dd if="$work/exe512" of="$work/game512" bs=4M count=124 status=none
dd if="$work/small.mpq" of="$work/game512" bs=4M oflag=append conv=notrunc status=none
cat "$work/exe512" "$work/game512" >/dev/null  # warm page cache

"${pin[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")
"${pin[@]}" dbus-daemon --session --fork --nopidfile --print-address=4 --print-pid=5 \
  4>"$work/bus" 5>"$work/bus.pid"
bus=$(cat "$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus")
"$work/map_time" "$empty" >/dev/null || { echo "bench: no empty window under Xvfb" >&2; exit 1; }

stats() { sort -n "$1" | awk '{t[NR] = $1} END {printf "%s %s\n", t[1], t[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
# row OPERATION SIZE WINDOW [REFERENCE COMMAND]...: the commands (shell text)
# take turns; a line for each reference.
row() {
  local op=$1 size=$2 load i r own mine rmin rmed
  shift 2
  local -a label=(window) cmd=("$1")
  shift
  while [ $# -gt 0 ]; do label+=("$1"); cmd+=("$2"); shift 2; done
  load=$(cut -d' ' -f1 /proc/loadavg)
  for i in "${!cmd[@]}"; do : >"$work/t$i"; done
  for ((r = 0; r < ROUNDS; r++)); do
    for i in "${!cmd[@]}"; do
      eval "\"\${pin[@]}\" \"\$work/map_time\" ${cmd[i]}" >>"$work/t$i" 2>/dev/null || true
    done
  done
  read -r own mine < <(stats "$work/t0")
  for ((i = 1; i < ${#cmd[@]}; i++)); do
    read -r rmin rmed < <(stats "$work/t$i")
    printf '| %s | %s | %s | %s / %s | %.1f / %.1f | %s to %s |\n' "$op" "$size" "${label[i]}" \
      "$(ratio "$own" "$rmin")" "$(ratio "$mine" "$rmed")" "$own" "$mine" "$load" \
      "$(cut -d' ' -f1 /proc/loadavg)"
  done
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, ${CPUS:-all} used, $ROUNDS rounds"
echo
echo '| operation | size | reference | ratio min / median | time ms min / median | load average |'
echo '|---|---|---|---|---|---|'
empty_ref=("empty Qt window" "\"\$empty\"")
row "window mapped" "-" "\"\$edit\"" "${empty_ref[@]}" \
  "a window of one label and one menu" "\"\$labelled\""
row "window mapped, file named at start" "512 MiB" "\"\$edit\" \"\$work/exe512\"" "${empty_ref[@]}"
row "window mapped, archive past 128 MiB named at start" "512 MiB" \
  "\"\$edit\" \"\$work/game512\"" "${empty_ref[@]}"
row "window mapped, no session bus" "-" "env -u DBUS_SESSION_BUS_ADDRESS \"\$edit\"" \
  "empty Qt window" "env -u DBUS_SESSION_BUS_ADDRESS \"\$empty\""

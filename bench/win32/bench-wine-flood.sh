#!/usr/bin/env bash
# The Windows window's receive path under Wine, against its reference, in one
# run: a flood of frames and noise with no line break (the simulator's own
# flood, from tests/wine/wine_board) read by
#
#   1. com_drain.exe: COM7 read one byte per ReadFile with the window's
#      settings, nothing done with the bytes: what Wine lets a byte-at-a-time
#      reader get;
#   2. handoff_floor.exe batch: the floor, a bare window whose reader reads
#      COM7 one byte per ReadFile and hands each byte over as the window's
#      rule asks (the next not read until this one's step has run), the
#      window's thread taking every ready byte in one wake-up, painting once
#      a frame;
#   3. relay-panel.exe, the optimised build of scripts/package-windows.sh, on
#      a virtual display: searched and opened by clicks as an operator does,
#      every byte through its reader, hand-off, recogniser, lamps and console.
#
# Each is given as a rate and a ratio of the line rate (115200 baud, 8N1:
# 11,520 B/s), the floor and the window also as a ratio of the drain, with
# their CPU time, and the window's memory (VmRSS of its Wine process) before, after, and after
# CLEAR RX.
#
# When the window has shown the flood: the board has the whole flood written
# once the port's input queue is empty (wine_board's own descriptor of the
# terminal tells), and the window has handled every byte it read once
# neither its process nor those it works through (the prefix's Wine server,
# Xvfb) use the processor. wine_board polls both every 10 ms and takes the
# last busy moment, after which all stayed idle for 1 s with the queue empty,
# as the end. A window stuck for good would look done too, so the lamps must
# then show the flood's last frame, and the window must close, or the run
# fails (after printing its figures). The drain times itself, from its first
# byte to its last.
#
# Usage: bench/win32/bench-wine-flood.sh [--mib N | --kib N]   (1 MiB by default)
# Wine runs isolated as in the Wine stages (scripts/wine-sandbox.sh), so as
# root only; elsewhere the benchmark says why and stops.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/wine-sandbox.sh
source scripts/wine-window.sh

build=build-mingw-release
work=$PWD/$build/wine-bench
com_port=COM7
panel=$build/app/win32/relay-panel.exe
drain=$build/bench/win32/com_drain.exe
floor=$build/bench/win32/handoff_floor.exe
board=build/tests/wine/wine_board
line_rate=11520
clear_button=(42 240)

fail() {
  echo "FAIL: $*" >&2
  save_shot failure >&2 || true
  exit 1
}

pass() { :; }

kib=1024
case "${1:-}" in
  --mib) kib=$((${2:?--mib wants a number} * 1024)) ;;
  --kib) kib=${2:?--kib wants a number} ;;
  "" | --inside) ;;
  *) echo "usage: bench/win32/bench-wine-flood.sh [--mib N | --kib N]" >&2; exit 2 ;;
esac
bytes=$((kib * 1024))

# Waits up to $2 tenths of a second for process $1 to end.
wait_gone() {
  for _ in $(seq "$2"); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

run_drain() {
  "$wine" "$drain" "$com_port" "$bytes" >"$work/drain.out" 2>&1 &
  local pid=$!
  for _ in $(seq 300); do
    grep -q '^ready' "$work/drain.out" && break
    sleep 0.1
  done
  grep -q '^ready' "$work/drain.out" || fail "com_drain.exe did not open COM7: $(cat "$work/drain.out")"
  ask "flood $bytes" >/dev/null
  wait_gone "$pid" 9000 || fail "com_drain.exe did not end within 15 minutes"
  wait "$pid" || fail "com_drain.exe: $(tr -d '\r' <"$work/drain.out")"
  drain_seconds=$(tr -d '\r' <"$work/drain.out" | sed -n 's/^drained [0-9]* bytes in \([0-9.]*\) s$/\1/p')
  [ -n "$drain_seconds" ] || fail "com_drain.exe said: $(cat "$work/drain.out")"
}

# The floor waits for a line before it reads and after it has read all.
run_floor() {
  mkfifo "$work/floor.in"
  "$wine" "$floor" batch "$com_port" "$bytes" frame 900 <"$work/floor.in" >"$work/floor.out" 2>&1 &
  local pid=$! server idle
  exec 7>"$work/floor.in"
  for _ in $(seq 300); do
    grep -q '^ready' "$work/floor.out" && break
    sleep 0.1
  done
  grep -q '^ready' "$work/floor.out" || fail "handoff_floor.exe did not open COM7: $(cat "$work/floor.out")"
  server=$(wineserver_pid)
  echo go >&7
  ask "flood $bytes $pid $server $xvfb_pid" >/dev/null
  local limit_ms=$((bytes * 8000 / line_rate + 60000))
  idle=$(ask "idle 1000 $limit_ms" $((limit_ms / 1000 + 30)))
  case $idle in
    idle\ *) read -r _ floor_seconds floor_cpu floor_all <<<"$idle" ;;
    *) fail "handoff_floor.exe was still busy with the flood: $idle" ;;
  esac
  grep -q '^result' "$work/floor.out" || fail "handoff_floor.exe said: $(cat "$work/floor.out")"
  echo done >&7
  exec 7>&-
  wait_gone "$pid" 100 || fail "handoff_floor.exe did not end"
  wait "$pid" || fail "handoff_floor.exe did not show every byte: $(tr -d '\r' <"$work/floor.out")"
}

rss_kib() { sed -n "s/^VmRSS:[[:space:]]*\([0-9]*\) kB$/\1/p" "/proc/$panel_pid/status"; }

open_panel() {
  (cd "$work" && exec "$wine" "$OLDPWD/$panel") >"$work/panel.log" 2>&1 &
  panel_pid=$!
  find_window
  read_geometry
  expect_lamps "0:off 1:off 2:off 3:off" "(drawn)"
  tr '\0' ' ' <"/proc/$panel_pid/cmdline" | grep -q 'relay-panel\.exe' ||
    fail "process $panel_pid is not relay-panel.exe's"
  look
  crop "${button_rect[0]}" "$work/open-disabled.png"
  click "${search_button[@]}"
  expect_change "${button_rect[0]}" "$work/open-disabled.png" "searched"
  click "${open_button[@]}"
  expect_sent '#TST' 10000 "opened"
  local mask
  mask=$(ask mask)
  expect_lamps "$(lamps_of "${mask#mask }")" "(the board's reply)"
  sleep 1
}

# The lamps as the relays mask $1 (8 = relay 0 ... 1 = relay 3) shows them.
lamps_of() {
  local relay state=()
  for relay in 0 1 2 3; do
    if (($1 & (8 >> relay))); then state+=("$relay:on"); else state+=("$relay:off"); fi
  done
  echo "${state[*]}"
}

run_panel() {
  open_panel
  rss_before=$(rss_kib)
  local mask idle
  local server
  server=$(wineserver_pid)
  [ -n "$server" ] || fail "no Wine server runs for $WINEPREFIX"
  mask=$(ask "flood $bytes $panel_pid $server $xvfb_pid")
  # Up to eight times the line's own time for the flood, and a minute.
  local limit_ms=$((bytes * 8000 / line_rate + 60000))
  idle=$(ask "idle 1000 $limit_ms" $((limit_ms / 1000 + 30)))
  case $idle in
    idle\ *) read -r _ panel_seconds panel_cpu all_cpu <<<"$idle" ;;
    *) fail "relay-panel.exe was still busy with the flood: $idle" ;;
  esac
  rss_after=$(rss_kib)
  # The verdict waits for the figures: a wrong ending is reported beside them.
  lamps_wanted=$(lamps_of "${mask#flood }")
  for _ in $(seq 10); do
    look
    lamps_seen=$(lamps)
    [ "$lamps_seen" = "$lamps_wanted" ] && break
    sleep 0.2
  done
  save_shot flooded >/dev/null
  click "${clear_button[@]}"
  sleep 2
  rss_cleared=$(rss_kib)
  close_window
  ended=yes
  wait_gone "$panel_pid" 100 || ended=no
}

report() {
  awk -v bytes="$bytes" -v line="$line_rate" -v drain="$drain_seconds" \
    -v panel="$panel_seconds" -v cpu="$panel_cpu" -v all="$all_cpu" \
    -v floor="$floor_seconds" -v floor_cpu="$floor_cpu" -v floor_all="$floor_all" -v before="$rss_before" \
    -v after="$rss_after" -v cleared="$rss_cleared" 'BEGIN {
    mib = bytes / 1048576
    drain_rate = bytes / drain; panel_rate = bytes / panel
    printf "flood: %d bytes of frames and noise, no line break; line rate %d B/s\n", bytes, line
    printf "one-byte-read drain (com_drain.exe): %.0f B/s = %.1f x line rate (%.2f s)\n",
      drain_rate, drain_rate / line, drain
    floor_rate = bytes / floor
    printf "floor (handoff_floor.exe batch): %.0f B/s = %.1f x line rate = %.2f x drain (%.2f s)\n",
      floor_rate, floor_rate / line, floor_rate / drain_rate, floor
    printf "CPU: handoff_floor.exe %.2f s/MiB; with the Wine server and Xvfb %.2f s/MiB\n",
      floor_cpu / mib, floor_all / mib
    printf "relay-panel.exe: %.0f B/s = %.1f x line rate = %.2f x drain (%.2f s)\n",
      panel_rate, panel_rate / line, panel_rate / drain_rate, panel
    printf "CPU: relay-panel.exe %.2f s/MiB; with the Wine server and Xvfb %.2f s/MiB\n",
      cpu / mib, all / mib
    printf "relay-panel.exe memory (VmRSS): %.1f MiB before, %.1f MiB after, %.1f MiB after CLEAR RX\n",
      before / 1024, after / 1024, cleared / 1024
  }'
}

inside() {
  isolate_dev
  start_board
  start_display
  make_prefix
  map_com_port >/dev/null
  run_drain
  run_floor
  run_panel
  report
  # An idle window that did not show the flood's end is a stuck one, which
  # the figures above cannot tell from a finished one.
  if [ "$lamps_seen" != "$lamps_wanted" ]; then
    fail "after the flood the lamps read '$lamps_seen', not the last frame's '$lamps_wanted'"
  fi
  echo "the lamps showed the flood's last frame: $lamps_seen"
  [ "$ended" = yes ] || fail "relay-panel.exe did not end within 10 s of its window's close"
}


if [ "${!#}" = --inside ]; then
  wine_sandbox_run_inside
  exit
fi

missing=$(wine_sandbox_missing)
[ -z "$missing" ] || { echo "bench-wine-flood: cannot run Wine isolated: $missing" >&2; exit 1; }
[ -x "$board" ] || { echo "$board is missing: run scripts/build.sh first" >&2; exit 1; }
# The programs as scripts/package-windows.sh builds them, optimised.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DRELAY_PANEL_TESTS=OFF \
  -DRELAY_PANEL_BENCH=ON --no-warn-unused-cli >/dev/null
cmake --build "$build" -j"$(nproc)" --target relay-panel com_drain handoff_floor
rm -rf "$work"
mkdir -p "$work"
exec unshare -m "$PWD/bench/win32/bench-wine-flood.sh" "$@" --inside

#!/usr/bin/env bash
# The panel's start-up beside an empty Qt Widgets window of the same size and
# caption, both on one virtual X display (Xvfb, no window manager), in
# interleaved rounds: the time from exec to the first mapped window, and the
# memory each keeps once it has idled; also the processor time each had by its
# map, which other programs running at the time stretch far less, and the time
# to its first frame on the screen, which comes after the map. Beside them,
# the empty window with one editable line of text: the floor of any first
# frame that shows text.
#
#   bench/startup/bench-startup.sh [ROUNDS [IDLE_SECONDS]]   (5 and 5)
#
# Uses build/ (scripts/build.sh). The panel searches nothing at start; its
# device folder points at an empty one all the same.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-5}
idle=${2:-5}
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run RELAY_PANEL_DEVICE_DIR=$work/dev
mkdir -m 700 "$XDG_RUNTIME_DIR" "$RELAY_PANEL_DEVICE_DIR"
source scripts/virtual-display.sh
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display 800x420 "$work/xvfb.log" || exit 1
xvfb_pid=$virtual_display_pid
export QT_QPA_PLATFORM=xcb

measure() { build/bench/startup/bench_first_map "$idle" "$@"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A first start of each, not counted: the page cache and the font cache.
measure build/bench/startup/bench_empty_window >/dev/null
measure build/bench/startup/bench_empty_window --text >/dev/null
measure build/app/qt/relay-panel >/dev/null
: >"$work/empty" && : >"$work/text" && : >"$work/panel"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  measure build/bench/startup/bench_empty_window >>"$work/empty"
  measure build/bench/startup/bench_empty_window --text >>"$work/text"
  measure build/app/qt/relay-panel >>"$work/panel"
  echo "round $round: empty $(tail -1 "$work/empty"), one text $(tail -1 "$work/text")," \
    "panel $(tail -1 "$work/panel") (s RSS-KiB PSS-KiB CPU-s frame-s frame-CPU-s)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
column_median() { cut -d' ' -f"$2" "$work/$1" | median; }
# PSS shares a library's pages among the processes that map them, so other
# programs running at the time move it; RSS does not.
awk -v es="$(column_median empty 1)" -v ts="$(column_median text 1)" \
  -v ps="$(column_median panel 1)" -v er="$(column_median empty 2)" \
  -v tr="$(column_median text 2)" -v pr="$(column_median panel 2)" \
  -v ep="$(column_median empty 3)" -v tp="$(column_median text 3)" \
  -v pp="$(column_median panel 3)" -v ec="$(column_median empty 4)" \
  -v tc="$(column_median text 4)" -v pc="$(column_median panel 4)" \
  -v ef="$(column_median empty 5)" -v tf="$(column_median text 5)" \
  -v pf="$(column_median panel 5)" -v eg="$(column_median empty 6)" \
  -v tg="$(column_median text 6)" -v pg="$(column_median panel 6)" 'BEGIN {
  printf "first mapped window (median): panel %.4f s, empty window %.4f s = %.2f x;", ps, es, ps / es
  printf " one line of text %.4f s = %.2f x\n", ts, ts / es
  printf "processor time to it (median): panel %.4f s, empty window %.4f s = %.2f x;", pc, ec, pc / ec
  printf " one line of text %.4f s = %.2f x\n", tc, tc / ec
  printf "first frame on the screen (median): panel %.4f s, empty window %.4f s = %.2f x;", pf, ef, pf / ef
  printf " one line of text %.4f s = %.2f x\n", tf, tf / ef
  printf "processor time to it (median): panel %.4f s, empty window %.4f s = %.2f x;", pg, eg, pg / eg
  printf " one line of text %.4f s = %.2f x\n", tg, tg / eg
  printf "memory after idling (median PSS): panel %.1f MiB, empty window %.1f MiB = %+.1f MiB;",
    pp / 1024, ep / 1024, (pp - ep) / 1024
  printf " one line of text %+.1f MiB\n", (tp - ep) / 1024
  printf "memory after idling (median RSS): panel %.1f MiB, empty window %.1f MiB = %+.1f MiB;",
    pr / 1024, er / 1024, (pr - er) / 1024
  printf " one line of text %+.1f MiB\n", (tr - er) / 1024
}'

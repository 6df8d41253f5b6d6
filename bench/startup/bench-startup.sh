#!/usr/bin/env bash
# The panel's start-up beside an empty Qt Widgets window of the same size and
# caption, both on one virtual X display (Xvfb, no window manager), in
# interleaved rounds: the time from exec to the first mapped window, and the
# memory each keeps once it has idled; also the processor time each had by its
# map (all its threads together), which other programs running at the time
# stretch far less, and the time to its first frame on the screen, which comes
# after the map. Beside them, the empty window with one editable line of
# text: the floor of any first frame that shows text.
#
#   bench/startup/bench-startup.sh [ROUNDS [IDLE_SECONDS [PANEL...]]]
#
# ROUNDS and IDLE_SECONDS are 11 and 5. PANEL is build/app/qt/relay-panel;
# name more (a copy of the program built before a change, say) to measure
# them in the same rounds, each in its own row.
#
# Uses build/ (scripts/build.sh). The panel searches nothing at start; its
# device folder points at an empty one all the same.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-11}
idle=${2:-5}
panels=("${@:3}")
[ ${#panels[@]} -gt 0 ] || panels=(build/app/qt/relay-panel)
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

# Each row: its name, then the command that starts it.
names=("empty window" "one line of text")
commands=("build/bench/startup/bench_empty_window" "build/bench/startup/bench_empty_window --text")
for panel in "${panels[@]}"; do
  names+=("$panel")
  commands+=("$panel")
done

# A row's command is its words, split at spaces.
measure() {
  local words
  read -ra words <<<"$1"
  build/bench/startup/bench_first_map "$idle" "${words[@]}"
}

# A first start of each, not counted: the page cache and the font cache.
for command in "${commands[@]}"; do measure "$command" >/dev/null; done
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  line="round $round:"
  for i in "${!commands[@]}"; do
    measure "${commands[$i]}" >>"$work/row$i"
    line+=" ${names[$i]} $(tail -1 "$work/row$i"),"
  done
  echo "$line (s RSS-KiB PSS-KiB CPU-s frame-s frame-CPU-s)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column_median() { cut -d' ' -f"$2" "$work/row$1" | median; }

# Medians of each row, and each row beside the empty window's: times as
# ratios, memory as a difference. PSS shares a library's pages among the
# processes that map them, so other programs running at the time move it;
# RSS does not.
summary() {
  local title=$1 column=$2 unit=$3 floor
  floor=$(column_median 0 "$column")
  echo "$title (median):"
  for i in "${!commands[@]}"; do
    awk -v name="${names[$i]}" -v value="$(column_median "$i" "$column")" -v floor="$floor" \
      -v unit="$unit" -v first="$i" 'BEGIN {
      if (unit == "s") {
        printf "  %-40s %.4f s", name, value
        if (first > 0) printf " = %.2f x", value / floor
      } else {
        printf "  %-40s %.1f MiB", name, value / 1024
        if (first > 0) printf " = %+.1f MiB", (value - floor) / 1024
      }
      printf "\n"
    }'
  done
}
summary "first mapped window" 1 s
summary "processor time to it" 4 s
summary "first frame on the screen" 5 s
summary "processor time to it" 6 s
summary "memory after idling, PSS" 3 KiB
summary "memory after idling, RSS" 2 KiB
